#pragma once
// CVolumeChoiceDlg: the volume of a disk image to process. It lists the
// image's partitions, each with the volume at its start, and runs the search
// for lost volumes, whose finds it lists after them. An image with neither a
// volume nor a partition table is offered the same search and the signature
// search over the whole file (Advanced File Recovery).
#include <QDialog>
#include <optional>
#include <vector>

#include "ui/wizard/disk_volumes.h"

class QLabel;
class QListWidget;
class QPushButton;

class CVolumeChoiceDlg : public QDialog {
  Q_OBJECT
 public:
  // disk: the image's partition table and volumes, when it has one.
  CVolumeChoiceDlg(QWidget* parent, const QString& path, const std::optional<IMAGEDISK>& disk);

  QListWidget& volumeList() { return *list_; }
  QPushButton& okButton() { return *ok_; }
  QPushButton& searchButton() { return *search_; }
  QPushButton& advancedButton() { return *advanced_; }
  // The text above the list: what the image holds, or why it cannot be used as it is.
  QString explanation() const;
  // Advanced File Recovery was chosen over the whole image.
  bool advancedChosen() const { return advancedChosen_; }
  // The volumes that can be chosen, one per enabled row, in row order.
  const std::vector<DISKVOLUMESOURCE>& volumes() const { return volumes_; }
  // The chosen volume, once OK was pressed.
  const std::optional<DISKVOLUMESOURCE>& chosen() const { return chosen_; }
  // The Search button: the search for lost volumes over the image, whose
  // finds are listed after the partitions.
  void SearchForLostVolumes();

 private:
  void AddVolume(const DISKVOLUMESOURCE& source);
  void AddRow(const QString& text, bool enabled);
  void Accept();
  // The volume of the current row; null when the row holds none.
  const DISKVOLUMESOURCE* CurrentVolume() const;

  QString path_;
  QListWidget* list_;
  QPushButton* ok_;
  QPushButton* search_;
  QPushButton* advanced_;
  QLabel* text_;
  bool advancedChosen_ = false;
  std::vector<DISKVOLUMESOURCE> volumes_;
  std::vector<int> volumeRows_;  // the row of each volume
  std::optional<DISKVOLUMESOURCE> chosen_;
};

// What to do with a disk image: a volume in it, or Advanced File Recovery over
// the whole file; neither when the dialog was cancelled.
struct IMAGEVOLUMECHOICE {
  std::optional<DISKVOLUMESOURCE> volume;
  bool advanced = false;
};

// Asks which volume of the disk image at path to process.
IMAGEVOLUMECHOICE AskImageVolume(QWidget* owner, const QString& path, const std::optional<IMAGEDISK>& disk);
