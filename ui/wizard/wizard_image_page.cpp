/*
 * Lets the user pick a logical volume and an image file to copy it into, then opens that volume as
 * the session's source when the wizard finishes. initializePage builds the volume tree once, and
 * OnSelectItem records the chosen position in selectedIndex_. OnDestination asks for the file,
 * rejects one on the volume being copied, offers to resume an earlier imaging and checks free
 * room; only then does it store the folder, file name and resume flag in the sheet. validatePage
 * needs both a volume and a stored file name; it opens the volume, removes a replaced image and
 * its map, and starts the log entry.
 */
#include "ui/wizard/wizard_image_page.h"

#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "engine/imaging/map_file.h"
#include "engine/session/session.h"
#include "engine/session/source_open.h"
#include "engine/volume/volume_info.h"
#include "platform/destination.h"
#include "platform/destination_check.h"
#include "platform/image_file.h"
#include "platform/system_error.h"
#include "ui/mainframe/controls.h"
#include "ui/mainframe/message_box_service.h"
#include "ui/wizard/drive_tree.h"
#include "ui/wizard/earlier_source.h"
#include "ui/wizard/wizard_descriptions.h"
#include "ui/wizard/wizard_sheet.h"

namespace {

QString Text(const std::u16string& text) { return QString::fromStdU16String(text); }

// The path of the map that an imaging keeps beside imagePath; its presence marks an imaging that
// can be resumed.
QString MapOf(const QString& imagePath) { return QString::fromStdString(MapPathFor(imagePath.toStdString())); }

}  // namespace

// dayOfWeek runs from 1 (Monday) to 7 and month from 1 to 12, hence the minus one when indexing
// the name tables; the day is padded to two digits.
QString DefaultImageName(const QDateTime& when) {
  static const char* const kDays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sept", "Oct", "Nov", "Dec"};
  const QDate date = when.date();
  return QString::asprintf("QV_RVQ_Image # %s, %02d-%s-%u", kDays[date.dayOfWeek() - 1], date.day(),
                           kMonths[date.month() - 1], static_cast<unsigned>(date.year()));
}

// Picks the unit by size with binary divisors: at least 1 GiB shows GB, under 1 MiB shows KB, and
// anything between shows MB. So 1610612736 bytes give 1.500 GB and 524288 give 512.000 KB, each
// number padded to seven characters.
QString SpaceAvailableText(std::uint64_t freeBytes) {
  const auto bytes = static_cast<double>(freeBytes);
  if (freeBytes >= (1ULL << 30)) return QString::asprintf("Space Available : %7.3f GB", bytes / (1ULL << 30));
  if (freeBytes < (1ULL << 20)) return QString::asprintf("Space Available : %7.3f KB", bytes / (1ULL << 10));
  return QString::asprintf("Space Available : %7.3f MB", bytes / (1ULL << 20));
}

CWizardImagePage::CWizardImagePage(CWizardSheet& sheet) : CWizardPageBase(sheet, false) {
  auto* row = new QHBoxLayout;
  tree_ = NewDriveTree(this);
  information_ = NewDescriptionList(this);
  row->addWidget(tree_, 1);
  row->addWidget(information_, 1);
  body().addLayout(row, 1);
  auto* line = new QFrame(this);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  body().addWidget(line);
  body().addWidget(new QLabel(QStringLiteral("Select the destination path for image file"), this));
  destination_ = new QPushButton(QStringLiteral("Select destination path"), this);
  destination_->setFont(QFont(QStringLiteral("Times New Roman"), font().pointSize(), QFont::Bold));
  pathLabel_ = new QLabel(QStringLiteral("File path:"), this);
  spaceLabel_ = new QLabel(QStringLiteral("Space available:"), this);
  pathLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  auto* destinationRow = new QHBoxLayout;
  destinationRow->addWidget(destination_);
  destinationRow->addWidget(pathLabel_, 1);
  body().addLayout(destinationRow);
  body().addWidget(spaceLabel_);
  connect(destination_, &QPushButton::clicked, this, &CWizardImagePage::OnDestination);
  // Both a click and a keyboard move of the current item choose by the item's text; the second
  // handler skips a null current item.
  connect(tree_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { OnSelectItem(item->text(0)); });
  connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
    if (item != nullptr) OnSelectItem(item->text(0));
  });
}

void CWizardImagePage::initializePage() {
  sheet().setWindowTitle(kWizardTitle);
  ShowStartUpSetting();
  // The tree is built only on the first visit, with its signals blocked so that building does not
  // choose an item; going Back and returning keeps the earlier choice.
  if (!built_) {
    built_ = true;
    const QSignalBlocker quiet(tree_);
    volumes_ = BuildLogicalTree(*tree_, sheet().drives);
    SetCaption(QStringLiteral("Please select logical drive to process"));
    ShowImageInstructions(*information_);
  }
  SetButtons(WIZB_BACK | WIZB_DISABLEDFINISH);
  // 255 marks no volume chosen; the destination controls stay off until one is.
  if (selectedIndex_ == 255) {
    pathLabel_->setEnabled(false);
    spaceLabel_->setEnabled(false);
    destination_->setEnabled(false);
  }
}

void CWizardImagePage::OnSelectItem(const QString& text) {
  // MarkChosenItem gives a negative result when no volume carries this text, which resets the page
  // to its instructions.
  const int chosen = MarkChosenItem(volumes_, text);
  selectedIndex_ = chosen < 0 ? 255 : chosen;
  if (chosen < 0) {
    SetCaption(QStringLiteral("Please select logical drive to process"));
    destination_->setEnabled(false);
    SetButtons(WIZB_BACK | WIZB_DISABLEDFINISH);
    ShowImageInstructions(*information_);
    return;
  }
  ShowVolumeInformation(*information_, sheet().drives.volumes[chosen]);
  destination_->setEnabled(true);
  // Finish is offered only once a destination has been accepted, which is when OnDestination
  // enabled pathLabel_.
  if (pathLabel_->isEnabled()) SetButtons(WIZB_BACK | WIZB_FINISH);
  SetCaption(QStringLiteral("Selected ") + text);
}

void CWizardImagePage::OnDestination() {
  // Also rejects the 255 that marks no choice.
  if (selectedIndex_ >= static_cast<int>(sheet().drives.volumes.size())) return;
  const QDateTime now = sheet().services().now ? sheet().services().now() : QDateTime::currentDateTime();
  QString path = MessageBoxes().AskSaveFileName(this, QStringLiteral("Image File (*.qvi)"), DefaultImageName(now),
                                                QStringLiteral("qvi"));
  if (path.isEmpty()) return;
  // A name typed without an extension gets .qvi, so "backup" becomes "backup.qvi".
  if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".qvi");
  // The image must not land on the volume it copies, nor in a file system
  // made from it: it would overwrite what it is copying.
  const std::string devicePath = sheet().drives.volumes[selectedIndex_].devicePath;
  if (std::optional<std::string> hazard = platform::DestinationHazard(path.toStdString(), platform::IdentifySource(devicePath))) {
    ShowBox(this, QStringLiteral("The image file cannot be made on the drive it copies.\n") + QString::fromStdString(*hazard),
            QStringLiteral("Error"), frontend::MessageIcon::Error);
    return;
  }
  pathLabel_->setText(QStringLiteral("File Path :") + path);
  const QFileInfo chosen(path);
  const QString folder = chosen.absolutePath();
  const bool resume = AskToResume(path);
  std::optional<std::uint64_t> available;
  if (sheet().services().freeBytes) available = sheet().services().freeBytes(folder);
  const std::int64_t total = ParseSizeProperty(Text(sheet().drives.volumes[selectedIndex_].size).toStdString());
  // A negative size is clamped to zero bytes needed.
  std::uint64_t needed = static_cast<std::uint64_t>(std::max<std::int64_t>(total, 0));
  // What the earlier image already holds needs no more room.
  if (resume) needed -= std::min(needed, platform::AllocatedBytesOf(path.toStdString()).value_or(0));
  // On refusal the shown path is cleared and nothing is stored in the sheet.
  if (!RoomAccepted(folder, needed, available)) {
    pathLabel_->setText(QStringLiteral("File Path :"));
    return;
  }
  sheet().imageResume = resume;
  sheet().imageFileName = chosen.fileName();
  sheet().imageFolder = folder;
  // RoomAccepted returns true only when available holds a value, so it is set here.
  spaceLabel_->setText(SpaceAvailableText(*available));
  pathLabel_->setEnabled(true);
  spaceLabel_->setEnabled(true);
  SetButtons(WIZB_BACK | WIZB_FINISH);
}

// An earlier imaging into the chosen file left its map beside it: it can go
// on where it stopped instead of starting again.
bool CWizardImagePage::AskToResume(const QString& imagePath) {
  // Both the image and its map must exist; an image alone is not offered for resuming.
  if (!QFileInfo::exists(imagePath) || !QFileInfo::exists(MapOf(imagePath))) return false;
  return MessageBoxes().Show(this, QStringLiteral("Resume the earlier imaging?"), QStringLiteral("Confirm"),
                             frontend::MessageIcon::Question, BoxButtons::YesNo) == BoxAnswer::Yes;
}

// Room for needed bytes, or the person's word that a sparse image will do
// where the destination keeps holes (areas never read and blocks of zeros).
bool CWizardImagePage::RoomAccepted(const QString& folder, std::uint64_t needed,
                                    std::optional<std::uint64_t> available) {
  // Enough room passes at once: 60 GB needed with 100 GB free. With no free-space figure at all,
  // the sparse question is skipped and the error is shown.
  if (available && needed <= *available) return true;
  const WizardServices& services = sheet().services();
  if (available && services.keepsSparseFiles && services.keepsSparseFiles(folder)) {
    const QString question = QStringLiteral(
        "Insufficient disk space to create disk image.\nThe destination keeps sparse files, so the image of a drive "
        "with empty or unreadable areas may still fit.\nCreate the image here anyway?");
    return MessageBoxes().Show(this, question, QStringLiteral("Confirm"), frontend::MessageIcon::Question,
                               BoxButtons::YesNo) == BoxAnswer::Yes;
  }
  ShowBox(this, QStringLiteral("Insufficient disk space to create disk image.\nPlease choose different location."),
          QStringLiteral("Error"), frontend::MessageIcon::Error);
  return false;
}

// The save dialog asked before an existing file is replaced; the imaging
// itself only makes new files, so the confirmed file is removed here, with
// the map of its imaging; an image gone on with stays. Nothing on the source
// is removed or written: the check runs again, for the image and its map, as
// mounts may have changed since the path was chosen.
bool CWizardImagePage::MakeRoomForImage(const QString& imagePath, const std::string& sourcePath) {
  const std::string path = imagePath.toStdString();
  const platform::SourceIdentity source = platform::IdentifySource(sourcePath);
  // The image and its map are both checked against the volume's identity; either one landing on it
  // stops the wizard.
  for (const std::string& file : {path, MapOf(imagePath).toStdString()}) {
    if (std::optional<std::string> hazard = platform::DestinationHazard(file, source)) {
      ShowBox(this, QStringLiteral("The image file cannot be made on the drive it copies.\n") +
                        QString::fromStdString(*hazard) + QStringLiteral("\nPlease choose different location."),
              QStringLiteral("Error"), frontend::MessageIcon::Error);
      return false;
    }
  }
  // A resumed image and its map are kept, and a file that does not exist needs no removal.
  if (sheet().imageResume || !QFileInfo::exists(imagePath)) return true;
  for (const std::string& file : {path, MapOf(imagePath).toStdString()}) {
    const int error = platform::RemoveFile(file);
    // ENOENT is accepted because a replaced image may have no map beside it.
    if (error != 0 && error != ENOENT) {
      ShowBox(this, QString::fromStdString(platform::SystemErrorText(error)), QStringLiteral("Error"),
              frontend::MessageIcon::Error);
      return false;
    }
  }
  return true;
}

bool CWizardImagePage::validatePage() {
  // Requires a chosen volume and an accepted destination; otherwise the wizard stays on this page.
  if (selectedIndex_ >= static_cast<int>(sheet().drives.volumes.size()) || sheet().imageFileName.isEmpty()) {
    return false;
  }
  const PARTITIONLOGICALVOLUMES& volume = sheet().drives.volumes[selectedIndex_];
  const QString imagePath = sheet().imageFolder + QLatin1Char('/') + sheet().imageFileName;
  // The first character of the volume's name serves as the drive letter, with '?' for an empty
  // name.
  const char16_t letter = volume.name.empty() ? u'?' : volume.name.front();
  // The current source is put aside before the volume is opened. Every failure path below restores
  // it, and success hands it to the sheet, where OutcomeOf restores it after imaging.
  std::shared_ptr<EarlierSource> earlier = TakeEarlierSource();
  // OpenSource returns 1 on success; any other value is a failure.
  if (OpenSource(letter, SOURCE_LOGICAL_DRIVE, QString::fromStdString(volume.devicePath).toStdU16String()) != 1) {
    // A device that did not open at all was explained by the engine already.
    const bool deviceOpened = session.device.IsOpen();
    if (earlier) RestoreEarlierSource(*earlier);
    SetButtons(WIZB_BACK | WIZB_DISABLEDFINISH);
    if (deviceOpened) {
      ShowBox(this, QStringLiteral("Failed to open drive %1").arg(QChar(letter)), QStringLiteral("Error"),
              frontend::MessageIcon::Error);
    }
    return false;
  }
  if (!MakeRoomForImage(imagePath, volume.devicePath)) {
    if (earlier) RestoreEarlierSource(*earlier);
    return false;
  }
  sheet().earlierSource = std::move(earlier);
  LOGENTRY& entry = *sheet().logEntry;
  entry.processName = QStringLiteral("Imaging Disk :%1,  Serial:%2").arg(Text(volume.name), Text(volume.serialNumber));
  entry.description = QStringLiteral("To Location %1").arg(sheet().imageFolder);
  // The sheet's log entry is filled in and, where the services provide a sender, passed on as
  // started.
  entry.status = LOG_STARTED;
  if (sheet().services().sendLogEntry) sheet().services().sendLogEntry(entry);
  return true;
}
