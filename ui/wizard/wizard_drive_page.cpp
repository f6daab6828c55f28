/*
 * The wizard page where the user picks a physical disk, a logical volume, an image file or a
 * volume found inside a disk, and which opens that source on going on. initializePage rebuilds the
 * tree and selectable_, whose positions come in blocks: record volumes or disks first, then image
 * files, then disk volumes. ChosenImage and ChosenDiskVolume map selectedIndex_ back into those
 * blocks. Clicks and current-item changes check one item by its text. validatePage puts the
 * earlier source aside and opens the chosen one; in modes other than 1 it also loads the signature
 * catalogue.
 */
#include "ui/wizard/wizard_drive_page.h"

#include <QHBoxLayout>
#include <algorithm>

#include "engine/session/session_catalogue.h"
#include "engine/session/session.h"
#include "engine/session/source_open.h"
#include "engine/volume/volume_info.h"
#include "ui/mainframe/controls.h"
#include "ui/mainframe/icons.h"
#include "ui/mainframe/message_box_service.h"
#include "ui/wizard/drive_tree.h"
#include "ui/wizard/wizard_descriptions.h"
#include "ui/wizard/wizard_sheet.h"

namespace {

QString Text(const std::u16string& text) { return QString::fromStdU16String(text); }

}  // namespace

CWizardDriveSelectionPage::CWizardDriveSelectionPage(CWizardSheet& sheet) : CWizardPageBase(sheet, true) {
  auto* row = new QHBoxLayout;
  tree_ = NewDriveTree(this);
  information_ = NewDescriptionList(this);
  row->addWidget(tree_, 1);
  row->addWidget(information_, 1);
  body().addLayout(row);
  // Clicks on the add item and on search items run their actions instead of selecting; every other
  // click selects by the item's text.
  connect(tree_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
    if (item == addImage_) {
      AddImageFile();
    } else if (searchItems_.count(item) != 0) {
      SearchForLostVolumes(item);
    } else {
      OnSelectItem(item->text(0));
    }
  });
  connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
    // A change of current item selects too, except when it moves to none or onto one of the action
    // items.
    if (item != nullptr && item != addImage_ && searchItems_.count(item) == 0) OnSelectItem(item->text(0));
  });
}

// Mode 3 lists physical disks; every other mode lists logical volumes, images and disk volumes.
bool CWizardDriveSelectionPage::Physical() const { return sheet().mode == 3; }

QString CWizardDriveSelectionPage::helpTopic() const {
  switch (sheet().mode) {
    case 1: return QStringLiteral("fastfilerecovery.htm");
    case 2: return QStringLiteral("undeletelostfilerecovery.htm");
    case 3: return QStringLiteral("undeleteadvancefilerecovery.htm");
    default: return QStringLiteral("undeletediskimaging.htm");
  }
}

void CWizardDriveSelectionPage::initializePage() {
  sheet().setWindowTitle(kWizardTitle);
  ShowStartUpSetting();
  // Signals are blocked while the tree is rebuilt, so clearing and filling it cannot trigger a
  // selection part way through.
  const QSignalBlocker quiet(tree_);
  // These point into the old tree, which the build's clear deletes, so they are dropped first.
  searchItems_.clear();
  diskVolumes_.clear();
  addImage_ = nullptr;
  if (Physical()) {
    selectable_ = BuildPhysicalTree(*tree_, sheet().drives);
    volumeItemCount_ = 0;
    imageItemCount_ = 0;
  } else {
    selectable_ = BuildLogicalTree(*tree_, sheet().drives);
    // volumeItemCount_ marks where the image block starts in selectable_, and imageItemCount_ is
    // its length; both chosen-source lookups depend on these two counts.
    volumeItemCount_ = selectable_.size();
    const std::vector<QTreeWidgetItem*> images = AddImageFileItems(*tree_, sheet().imageSources);
    selectable_.insert(selectable_.end(), images.begin(), images.end());
    imageItemCount_ = images.size();
    AddDiskSearches();
    AddImageDisks(images);
    if (QTreeWidgetItem* root = tree_->topLevelItem(0)) {
      // The add item sits under the root but is never put in selectable_, so it can never be
      // checked.
      addImage_ = new QTreeWidgetItem(root, QStringList{QStringLiteral("Add image file...")});
      addImage_->setIcon(0, AppIcon("image-file"));
      addImage_->setToolTip(0, QStringLiteral("Lists an image file made by this program or another imaging tool"));
    }
  }
  SetCaption(Physical() ? QStringLiteral("Please select physical drive to process")
                        : QStringLiteral("Please select logical drive to process"));
  // Mode 1 finishes from this page, so its Finish stays disabled until something is chosen; the
  // other modes have no Next until then.
  SetButtons(sheet().mode == 1 ? WIZB_BACK | WIZB_DISABLEDFINISH : WIZB_BACK);
  ShowDriveInstructions(*information_, sheet().mode);
}

void CWizardDriveSelectionPage::AddImageFile() {
  const QString path = MessageBoxes().AskOpenFileName(
      this, QStringLiteral("Disk images (*.qvi *.img *.raw *.dd *.iso *.bin *.001);;All files (*)"), QString());
  if (path.isEmpty()) return;
  // An image already listed under the same path is not added a second time.
  const bool listed = std::any_of(sheet().imageSources.begin(), sheet().imageSources.end(),
                                  [&path](const IMAGEFILESOURCE& image) { return image.path == path; });
  // A disk image lists its partitions below it; either way its own item
  // opens the volume at its start.
  if (!listed) {
    const std::vector<IMAGEFILESOURCE> added = ImageFileSources({SESSIONIMAGEFILE{path, std::uint8_t{FS_NONE}}});
    sheet().imageSources.insert(sheet().imageSources.end(), added.begin(), added.end());
  }
  // The whole page is rebuilt so the new image gets its item.
  initializePage();
}

void CWizardDriveSelectionPage::OnSelectItem(const QString& text) {
  const int chosen = MarkChosenItem(selectable_, text);
  selectedIndex_ = chosen;
  // No match puts the page back in its unselected state: caption, buttons and instructions.
  if (chosen < 0) {
    SetCaption(Physical() ? QStringLiteral("Please select physical drive to process")
                          : QStringLiteral("Please select logical drive to process"));
    SetButtons(sheet().mode == 1 ? WIZB_BACK | WIZB_DISABLEDFINISH : WIZB_BACK);
    ShowDriveInstructions(*information_, sheet().mode);
    return;
  }
  // The image and disk-volume blocks are tried first, since their positions lie past the records.
  // Only otherwise is chosen an index into disks or volumes.
  if (const IMAGEFILESOURCE* image = ChosenImage()) {
    ShowImageFileInformation(*information_, *image);
  } else if (const DISKVOLUMESOURCE* volume = ChosenDiskVolume()) {
    ShowDiskVolumeInformation(*information_, *volume);
  } else if (Physical()) {
    ShowDiskInformation(*information_, sheet().drives.disks[chosen]);
  } else {
    ShowVolumeInformation(*information_, sheet().drives.volumes[chosen]);
  }
  SetCaption(QStringLiteral("Selected ") + text);
  SetButtons(sheet().mode == 1 ? WIZB_BACK | WIZB_FINISH : WIZB_BACK | WIZB_NEXT);
}

int CWizardDriveSelectionPage::nextId() const { return sheet().mode == 1 ? -1 : PAGE_SIGNATURES; }

const IMAGEFILESOURCE* CWizardDriveSelectionPage::ChosenImage() const {
  // Example: with 5 volumes and 2 images, index 6 gives image 1, while index 7 lies past the
  // images and gives nullptr.
  if (Physical() || selectedIndex_ < static_cast<int>(volumeItemCount_)) return nullptr;
  const std::size_t image = static_cast<std::size_t>(selectedIndex_) - volumeItemCount_;
  return image < imageItemCount_ ? &sheet().imageSources[image] : nullptr;
}

const DISKVOLUMESOURCE* CWizardDriveSelectionPage::ChosenDiskVolume() const {
  // Disk volumes start after both blocks: with 5 volumes and 2 images, index 7 is disk volume 0.
  const std::size_t first = volumeItemCount_ + imageItemCount_;
  if (Physical() || selectedIndex_ < static_cast<int>(first)) return nullptr;
  const std::size_t volume = static_cast<std::size_t>(selectedIndex_) - first;
  return volume < diskVolumes_.size() ? &diskVolumes_[volume] : nullptr;
}

// The chosen item's name, which the log entry and the scan's log rows show.
QString CWizardDriveSelectionPage::ChosenName() const {
  if (const IMAGEFILESOURCE* image = ChosenImage()) return image->name;
  if (const DISKVOLUMESOURCE* volume = ChosenDiskVolume()) return volume->name;
  // Otherwise selectedIndex_ is used directly as a position in disks or volumes.
  return Physical() ? Text(sheet().drives.disks[selectedIndex_].name) : Text(sheet().drives.volumes[selectedIndex_].name);
}

// A source that did not open at all was already explained by the engine (with
// the advice on rights where that is the cause); only a source that opened but
// holds nothing recognisable earns the page's own message.
void CWizardDriveSelectionPage::ReportOpenFailure(const QString& failureText, int buttonsOnFailure) {
  // Whether the session's device is open after the attempt is what tells the two kinds of failure
  // apart.
  const bool opened = session.device.IsOpen();
  SetButtons(buttonsOnFailure);
  if (opened) ShowBox(this, failureText, QStringLiteral("Error"), frontend::MessageIcon::Error);
}

bool CWizardDriveSelectionPage::OpenChosenSource(const QString& failureText, int buttonsOnFailure) {
  int opened = 0;
  if (const IMAGEFILESOURCE* image = ChosenImage()) {
    opened = OpenSource(0, SOURCE_IMAGE_FILE, image->path.toStdU16String());
  } else if (const DISKVOLUMESOURCE* volume = ChosenDiskVolume()) {
    opened = OpenDiskVolume(*volume);
  } else if (Physical()) {
    const std::string& path = sheet().drives.disks[selectedIndex_].devicePath;
    // The physical drive's character is '0' plus its position, so disk 2 gives '2'.
    const auto drive = static_cast<char16_t>(u'0' + selectedIndex_);
    opened = OpenSource(drive, SOURCE_PHYSICAL_DRIVE, QString::fromStdString(path).toStdU16String());
  } else {
    const PARTITIONLOGICALVOLUMES& volume = sheet().drives.volumes[selectedIndex_];
    // A logical volume passes the first character of its name, or '?' when the name is empty.
    const char16_t letter = volume.name.empty() ? u'?' : volume.name.front();
    opened = OpenSource(letter, SOURCE_LOGICAL_DRIVE, QString::fromStdString(volume.devicePath).toStdU16String());
  }
  // Only 1 from OpenSource counts as opened; any other value leads to the failure report.
  if (opened == 1) return true;
  const DISKVOLUMESOURCE* volume = ChosenDiskVolume();
  // An image file, or a disk volume that lies in one, uses the image failure text in place of the
  // given one.
  const bool imageFile = ChosenImage() != nullptr || (volume != nullptr && volume->imageFile);
  QString text = imageFile ? QString::fromUtf8(kImageOpenFailed) : failureText;
  // A volume of a disk says which one failed, and why.
  if (volume != nullptr) {
    text = QStringLiteral("The volume at sector %1 could not be opened: what its boot sector describes is not a "
                          "readable FAT, exFAT or NTFS volume there (it may be the remains of an earlier one).")
               .arg(volume->volume.startSector);
  }
  ReportOpenFailure(text, buttonsOnFailure);
  return false;
}

bool CWizardDriveSelectionPage::LoadCatalogue() {
  // The catalogue must open with 1 before the old signature list is freed and the new one loaded;
  // session.catalogue is reset only after that.
  if (OpenSignatureCatalogue() != 1) {
    ShowBox(this, QStringLiteral("Failed to retrieve signatures information"), QStringLiteral("Error"),
            frontend::MessageIcon::Error);
    return false;
  }
  FreeSignatureList();
  LoadSignatureCatalogue();
  session.catalogue.reset();
  return true;
}

// The results on screen stay until the new scan really starts: the source
// that serves them is put aside while the new one is opened, and given back
// when that fails, when the user goes back to this page or cancels.
bool CWizardDriveSelectionPage::validatePage() {
  const std::size_t count = Physical() ? sheet().drives.disks.size() : sheet().drives.volumes.size();
  // A selection is accepted as a record position or as one that points at an image or a disk
  // volume; anything else keeps the page where it is.
  const bool inRecords = selectedIndex_ >= 0 && selectedIndex_ < static_cast<int>(count);
  if (!inRecords && ChosenImage() == nullptr && ChosenDiskVolume() == nullptr) return false;
  // The user may refuse to drop an unsaved scan, which stops here before the entry or the source
  // is touched.
  if (!sheet().AskAboutUnsavedScan()) return false;
  LOGENTRY& entry = *sheet().logEntry;
  entry.status = LOG_STARTED;
  // The name becomes e.g. "Selected D:"; the fast search worker strips those nine characters off
  // again.
  entry.processName = QStringLiteral("Selected %1").arg(ChosenName());
  // The earlier source is set aside before the open, so that its results can still be served if
  // the open fails.
  sheet().PutEarlierSourceAside();
  const QString failed = QString::fromUtf8(Physical() && sheet().mode != 1 ? kPhysicalOpenFailed : kLogicalOpenFailed);
  const bool opened = sheet().mode == 1 ? OpenChosenSource(failed, WIZB_BACK | WIZB_DISABLEDFINISH)
                                        : OpenChosenSource(failed, WIZB_BACK) && LoadCatalogue();
  if (!opened) {
    // Any failure gives the earlier source back, so the results on screen still read from it.
    sheet().GiveEarlierSourceBack();
    return false;
  }
  entry.description = sheet().mode == 1 ? QStringLiteral("Processing Mode: Deleted File Recovery")
                      : Physical()      ? QStringLiteral("Processing Mode: Advanced File Recovery")
                                        : QStringLiteral("Processing Mode: Format Recovery");
  // The entry is sent only when a sender is set.
  if (sheet().services().sendLogEntry) sheet().services().sendLogEntry(entry);
  return true;
}
