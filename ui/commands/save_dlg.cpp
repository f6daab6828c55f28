/*
 * Builds the Save Data dialog and the helpers behind it. Mounted writable file systems that are
 * not pseudo ones and not hazardous to the source are listed first, then still-existing safe
 * remembered folders, then "Other folder...", which asks for any folder. Choosing an entry checks
 * the hazard (for picked folders) and free space, and only then sets destination_ and enables OK.
 * Accepting stores the folder at the front of the remembered list, which the next dialog uses to
 * start on it.
 */
#include "ui/commands/save_dlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

#include "ui/mainframe/message_box_service.h"
#include "ui/mainframe/settings.h"

namespace {

// The only entry added without data; ChooseEntry treats empty data as a request to ask for a
// folder.
const QString kOtherFolderEntry = QStringLiteral("Other folder...");
// Folders chosen with "Other folder..." before, newest first, offered again.
const QString kOtherFoldersSetting = QStringLiteral("SaveData/OtherFolders");
// Remembered list is trimmed to this many folders, oldest dropped first.
constexpr int kRememberedFolders = 5;
constexpr int kDialogWidth = 460;

// "/media/usb [BACKUP]"; a file system or folder without a label shows its path alone.
QString EntryText(const QString& path, const QString& label) {
  return label.isEmpty() ? path : QStringLiteral("%1 [%2]").arg(path, label);
}

}  // namespace

bool IsPseudoFileSystem(const QByteArray& type) {
  static const QSet<QByteArray> kPseudo = {
      "proc",   "sysfs",    "devtmpfs",  "devpts",      "cgroup",  "cgroup2", "securityfs", "pstore",
      "debugfs", "tracefs", "configfs",  "fusectl",     "mqueue",  "hugetlbfs", "bpf",      "autofs",
      "binfmt_misc", "efivarfs", "nsfs", "rpc_pipefs", "ramfs",   "tmpfs",   "squashfs",   "selinuxfs"};
  return kPseudo.contains(type);
}

std::optional<QString> SaveHazard(const QString& folder, const platform::SourceIdentity& source) {
  std::optional<std::string> hazard = platform::DestinationHazard(folder.toStdString(), source);
  if (!hazard) return std::nullopt;
  return QString::fromStdString(*hazard);
}

// A volume is skipped when invalid, not ready, read-only, of a pseudo type, or when SaveHazard
// reports a reason for its root.
std::vector<SAVEDESTINATION> ListSaveDestinations(const platform::SourceIdentity& source) {
  std::vector<SAVEDESTINATION> destinations;
  for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
    if (!volume.isValid() || !volume.isReady() || volume.isReadOnly()) continue;
    if (IsPseudoFileSystem(volume.fileSystemType()) || SaveHazard(volume.rootPath(), source)) continue;
    destinations.push_back({volume.rootPath(), volume.name()});
  }
  return destinations;
}

// For example -1 (unknown) never has room, while 0 bytes available suffices when 0 are needed.
bool HasRoomFor(qint64 bytesAvailable, std::uint64_t needed) {
  return bytesAvailable >= 0 && static_cast<std::uint64_t>(bytesAvailable) >= needed;
}

CSaveDlg::CSaveDlg(QWidget* parent, platform::SourceIdentity source, std::uint64_t selectedByteCount)
    : QDialog(parent), source_(std::move(source)), needed_(selectedByteCount) {
  // Set before StartOnLastFolder runs, so the first room check in the constructor always uses
  // QStorageInfo; a replacement assigned later only affects later choices.
  freeSpace = [](const QString& folder) { return QStorageInfo(folder).bytesAvailable(); };
  setWindowTitle(QStringLiteral("Save Data"));
  auto* layout = new QVBoxLayout(this);
  auto* label = new QLabel(QStringLiteral("Save data to:"), this);
  QFont font(QStringLiteral("Verdana"), 8);
  font.setBold(true);
  label->setFont(font);
  layout->addWidget(label);
  combo_ = new QComboBox(this);
  for (const SAVEDESTINATION& destination : ListSaveDestinations(source_)) {
    combo_->addItem(EntryText(destination.rootPath, destination.label), destination.rootPath);
  }
  // A remembered folder already listed as a volume root is not added twice, and one that no longer
  // exists or has become hazardous is left out.
  for (const QString& folder : RememberedSaveFolders()) {
    if (QFileInfo(folder).isDir() && combo_->findData(folder) < 0 && !SaveHazard(folder, source_)) {
      combo_->addItem(EntryText(folder, QString()), folder);
    }
  }
  combo_->addItem(kOtherFolderEntry);
  // No entry is selected at first, so OK stays disabled until StartOnLastFolder or a choice sets a
  // destination.
  combo_->setCurrentIndex(-1);
  combo_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  combo_->setMinimumContentsLength(30);
  browse_ = new QPushButton(QStringLiteral("&Browse..."), this);
  browse_->setObjectName(QStringLiteral("browseButton"));
  auto* row = new QHBoxLayout;
  row->addWidget(combo_, 1);
  row->addWidget(browse_);
  layout->addLayout(row);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  ok_ = buttons->button(QDialogButtonBox::Ok);
  ok_->setEnabled(false);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(combo_, &QComboBox::activated, this, &CSaveDlg::ChooseEntry);
  // Browse acts exactly like selecting "Other folder...", which is always the last entry.
  connect(browse_, &QPushButton::clicked, this, [this] { ChooseEntry(combo_->count() - 1); });
  setMinimumWidth(kDialogWidth);
  StartOnLastFolder();
}

// The folder saved to last time is chosen already when it is still offered
// and has room; otherwise nothing is, and nothing is said.
void CSaveDlg::StartOnLastFolder() {
  const QStringList remembered = RememberedSaveFolders();
  if (remembered.isEmpty()) return;
  // Only the newest remembered folder is tried; if it was left out of the list, no entry is
  // preselected even when older ones were added.
  const int index = combo_->findData(remembered.first());
  if (index < 0 || !HasRoomFor(freeSpace(remembered.first()), needed_)) return;
  combo_->setCurrentIndex(index);
  destination_ = remembered.first();
  ok_->setEnabled(true);
}

// The folder is offered first next time, whichever entry it came from.
void CSaveDlg::accept() {
  if (!destination_.isEmpty()) RememberSaveFolder(destination_);
  QDialog::accept();
}

QStringList RememberedSaveFolders() { return AppSettings().value(kOtherFoldersSetting).toStringList(); }

// Moves folder to the front without duplicates and keeps five: with A,B,C,D,E stored, remembering
// C gives C,A,B,D,E and remembering F gives F,A,B,C,D.
void RememberSaveFolder(const QString& folder) {
  QStringList folders = RememberedSaveFolders();
  folders.removeAll(folder);
  folders.prepend(folder);
  while (folders.size() > kRememberedFolders) folders.removeLast();
  AppSettings().setValue(kOtherFoldersSetting, folders);
}

void CSaveDlg::AddFolderEntry(const QString& folder) {
  // Inserted before "Other folder..." so that entry stays last for Browse and ChooseEntry.
  const int at = combo_->count() - 1;
  combo_->insertItem(at, EntryText(folder, QString()), folder);
  combo_->setCurrentIndex(at);
}

void CSaveDlg::ChooseEntry(int index) {
  if (index < 0 || index >= combo_->count()) return;
  QString folder = combo_->itemData(index).toString();
  // Empty data marks the "Other folder..." entry; a cancelled folder dialog returns with the
  // previous destination and OK state unchanged.
  if (folder.isEmpty()) {
    folder = MessageBoxes().AskFolder(this, QStringLiteral("Save data to"));
    if (folder.isEmpty()) return;
    // A folder on the drive being recovered from, or inside the image, would
    // overwrite the very data that is still to be saved.
    if (std::optional<QString> hazard = SaveHazard(folder, source_)) {
      ShowBox(this, QStringLiteral("Data cannot be saved on the drive it is recovered from.\n") + *hazard,
              QStringLiteral("Error"), frontend::MessageIcon::Error);
      return;
    }
    AddFolderEntry(folder);
  }
  // Applies to listed and picked folders alike; on failure destination_ and OK keep their earlier
  // state.
  if (!HasRoomFor(freeSpace(folder), needed_)) {
    ShowBox(this, QStringLiteral("Insufficient space to save data."), QStringLiteral("Error"), frontend::MessageIcon::Error);
    return;
  }
  destination_ = folder;
  ok_->setEnabled(true);
}
