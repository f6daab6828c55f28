#include "ui/commands/save_dlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

#include "ui/mainframe/message_box_service.h"
#include "ui/mainframe/settings.h"

namespace {

const QString kOtherFolderEntry = QStringLiteral("Other folder...");
// Folders chosen with "Other folder..." before, newest first, offered again.
const QString kOtherFoldersSetting = QStringLiteral("SaveData/OtherFolders");
constexpr int kRememberedFolders = 5;
constexpr int kDialogWidth = 460;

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

std::vector<SAVEDESTINATION> ListSaveDestinations(const platform::SourceIdentity& source) {
  std::vector<SAVEDESTINATION> destinations;
  for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
    if (!volume.isValid() || !volume.isReady() || volume.isReadOnly()) continue;
    if (IsPseudoFileSystem(volume.fileSystemType()) || SaveHazard(volume.rootPath(), source)) continue;
    destinations.push_back({volume.rootPath(), volume.name()});
  }
  return destinations;
}

bool HasRoomFor(qint64 bytesAvailable, std::uint64_t needed) {
  return bytesAvailable >= 0 && static_cast<std::uint64_t>(bytesAvailable) >= needed;
}

CSaveDlg::CSaveDlg(QWidget* parent, platform::SourceIdentity source, std::uint64_t selectedByteCount)
    : QDialog(parent), source_(std::move(source)), needed_(selectedByteCount) {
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
    combo_->addItem(QStringLiteral("%1 [%2]").arg(destination.rootPath, destination.label), destination.rootPath);
  }
  for (const QString& folder : RememberedSaveFolders()) {
    if (QFileInfo(folder).isDir() && combo_->findData(folder) < 0 && !SaveHazard(folder, source_)) {
      combo_->addItem(QStringLiteral("%1 []").arg(folder), folder);
    }
  }
  combo_->addItem(kOtherFolderEntry);
  combo_->setCurrentIndex(-1);
  combo_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  combo_->setMinimumContentsLength(30);
  layout->addWidget(combo_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  ok_ = buttons->button(QDialogButtonBox::Ok);
  ok_->setEnabled(false);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(combo_, &QComboBox::activated, this, &CSaveDlg::ChooseEntry);
  setMinimumWidth(kDialogWidth);
}

void CSaveDlg::accept() {
  if (chosenOtherFolder_ && !destination_.isEmpty()) RememberSaveFolder(destination_);
  QDialog::accept();
}

QStringList RememberedSaveFolders() { return AppSettings().value(kOtherFoldersSetting).toStringList(); }

void RememberSaveFolder(const QString& folder) {
  QStringList folders = RememberedSaveFolders();
  folders.removeAll(folder);
  folders.prepend(folder);
  while (folders.size() > kRememberedFolders) folders.removeLast();
  AppSettings().setValue(kOtherFoldersSetting, folders);
}

void CSaveDlg::AddFolderEntry(const QString& folder) {
  const int at = combo_->count() - 1;
  combo_->insertItem(at, QStringLiteral("%1 []").arg(folder), folder);
  combo_->setCurrentIndex(at);
}

void CSaveDlg::ChooseEntry(int index) {
  if (index < 0 || index >= combo_->count()) return;
  QString folder = combo_->itemData(index).toString();
  const bool other = folder.isEmpty() || RememberedSaveFolders().contains(folder);
  if (folder.isEmpty()) {
    folder = MessageBoxes().AskFolder(this, QStringLiteral("Save data to"));
    if (folder.isEmpty()) return;
    // A folder on the drive being recovered from, or inside the image, would
    // overwrite the very data that is still to be saved.
    if (std::optional<QString> hazard = SaveHazard(folder, source_)) {
      ShowBox(this, QStringLiteral("Data cannot be saved on the drive it is recovered from.\n") + *hazard,
              QStringLiteral("Error"), platform::MessageIcon::Error);
      return;
    }
    AddFolderEntry(folder);
  }
  if (!HasRoomFor(freeSpace(folder), needed_)) {
    ShowBox(this, QStringLiteral("Insufficient space to save data."), QStringLiteral("Error"), platform::MessageIcon::Error);
    return;
  }
  destination_ = folder;
  chosenOtherFolder_ = other;
  ok_->setEnabled(true);
}
