#pragma once
// CSaveDlg: where recovered files are saved. Lists the mounted file systems
// that can take them (never one on the source drive or inside the source
// image; the file system that merely holds an image is fine) and any other
// folder the user picks, and accepts only a safe place with room for the
// selection.
#include <QDialog>
#include <QString>
#include <QStorageInfo>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "platform/destination_check.h"

class QComboBox;
class QPushButton;

struct SAVEDESTINATION {
  QString rootPath;
  QString label;
};

// Why saving into folder could change the source; nothing when it cannot.
std::optional<QString> SaveHazard(const QString& folder, const platform::SourceIdentity& source);
// Whether a file system of this type holds no files of its own (proc, sysfs, ...).
bool IsPseudoFileSystem(const QByteArray& type);
// The writable, mounted file systems where saving leaves the source alone,
// pseudo ones left out.
std::vector<SAVEDESTINATION> ListSaveDestinations(const platform::SourceIdentity& source);
// Free space that cannot be determined (negative) counts as none.
bool HasRoomFor(qint64 bytesAvailable, std::uint64_t needed);
// Folders saved to, newest first; the dialog offers those that still exist
// and are safe, and starts on the newest.
QStringList RememberedSaveFolders();
void RememberSaveFolder(const QString& folder);

class CSaveDlg : public QDialog {
  Q_OBJECT
 public:
  CSaveDlg(QWidget* parent, platform::SourceIdentity source, std::uint64_t selectedByteCount);

  // The accepted destination folder; empty until an entry with room was chosen.
  const QString& destination() const { return destination_; }
  QComboBox& destinationCombo() { return *combo_; }
  QPushButton& okButton() { return *ok_; }
  QPushButton& browseButton() { return *browse_; }
  // Bytes an unprivileged writer may still use in a folder; tests replace it.
  std::function<qint64(const QString&)> freeSpace;

  // Selecting entry index (the last entry asks for another folder).
  void ChooseEntry(int index);
  // OK: the folder is remembered for next time.
  void accept() override;

 private:
  void AddFolderEntry(const QString& folder);
  void StartOnLastFolder();

  platform::SourceIdentity source_;
  std::uint64_t needed_;
  QString destination_;
  QComboBox* combo_;
  QPushButton* ok_;
  QPushButton* browse_;
};
