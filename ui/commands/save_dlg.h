#pragma once
// CSaveDlg: where recovered files are saved. Lists the mounted file systems
// that can take them (never the one being recovered from) and any other
// folder the user picks, and accepts only a place with room for the selection.
#include <QDialog>
#include <QString>
#include <QStorageInfo>
#include <cstdint>
#include <functional>
#include <vector>

class QComboBox;
class QPushButton;

struct SAVEDESTINATION {
  QString rootPath;
  QString label;
};

// Whether volume is the file system of source: the one mounted from the
// source device, or the one holding an image file.
bool OnSourceFileSystem(const QStorageInfo& volume, const QString& sourcePath);
// Whether a file system of this type holds no files of its own (proc, sysfs, ...).
bool IsPseudoFileSystem(const QByteArray& type);
// The writable, mounted file systems other than the source's and pseudo ones.
std::vector<SAVEDESTINATION> ListSaveDestinations(const QString& sourcePath);
// Free space that cannot be determined (negative) counts as none.
bool HasRoomFor(qint64 bytesAvailable, std::uint64_t needed);

class CSaveDlg : public QDialog {
  Q_OBJECT
 public:
  CSaveDlg(QWidget* parent, const QString& sourcePath, std::uint64_t selectedByteCount);

  // The accepted destination folder; empty until an entry with room was chosen.
  const QString& destination() const { return destination_; }
  QComboBox& destinationCombo() { return *combo_; }
  QPushButton& okButton() { return *ok_; }
  // Bytes an unprivileged writer may still use in a folder; tests replace it.
  std::function<qint64(const QString&)> freeSpace;

  // Selecting entry index (the last entry asks for another folder).
  void ChooseEntry(int index);

 private:
  void AddFolderEntry(const QString& folder);

  QString sourcePath_;
  std::uint64_t needed_;
  QString destination_;
  QComboBox* combo_;
  QPushButton* ok_;
};
