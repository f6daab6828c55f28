#pragma once
// The drive selection page: one logical volume (Deleted File Recovery, Format
// Recovery) or one physical disk (Advanced File Recovery), opened before the
// wizard goes on, while the results of an earlier scan stay on screen. In the
// logical modes an image file that holds a disk lists its partitions below
// it, and each disk and disk image offers the search for lost volumes, whose
// finds are listed below it too.
#include <QTreeWidget>
#include <map>
#include <vector>

#include "ui/wizard/disk_volumes.h"
#include "ui/wizard/image_sources.h"
#include "ui/wizard/wizard_page.h"

class CWizardDriveSelectionPage : public CWizardPageBase {
  Q_OBJECT
 public:
  explicit CWizardDriveSelectionPage(CWizardSheet& sheet);

  QTreeWidget& driveTree() const { return *tree_; }
  CXtndListBox& informationList() const { return *information_; }
  // The items that can be chosen: volumes, the session's image files, then
  // the volumes inside disks and disk images; or disks in Advanced File
  // Recovery.
  const std::vector<QTreeWidgetItem*>& selectableItems() const { return selectable_; }
  // The chosen volume or disk's position in its records; for an image file,
  // the number of volumes plus the image's position; for a volume inside a
  // disk, its position in diskVolumes() after those; -1 when nothing is chosen.
  int selectedIndex() const { return selectedIndex_; }
  // The volumes inside disks and disk images offered so far, in the order
  // their items follow the images' in selectableItems().
  const std::vector<DISKVOLUMESOURCE>& diskVolumes() const { return diskVolumes_; }
  // The "Search for lost volumes" items, one below each disk and disk image.
  std::vector<QTreeWidgetItem*> searchItems() const;
  // TVN_SELCHANGED for the item with this text.
  void OnSelectItem(const QString& text);
  // Runs the search for lost volumes that searchItem offers, as an operation
  // with the progress dialog, and lists the volumes it finds below the disk
  // (those of the partition table only when they had to be found by a backup
  // boot sector, the rest being listed already).
  void SearchForLostVolumes(QTreeWidgetItem* searchItem);
  // The "Add image file..." item: asks for an image file and lists it with
  // the session's images (not in Advanced File Recovery, which lists disks).
  QTreeWidgetItem* addImageItem() const { return addImage_; }
  void AddImageFile();

  void initializePage() override;
  bool validatePage() override;
  int nextId() const override;
  QString helpTopic() const override;

 private:
  bool Physical() const;
  // The chosen image file; null when a volume, a disk or nothing is chosen.
  const IMAGEFILESOURCE* ChosenImage() const;
  // The chosen volume inside a disk or disk image; null otherwise.
  const DISKVOLUMESOURCE* ChosenDiskVolume() const;
  // Below each image that holds a disk: its partitions, and the search.
  void AddImageDisks(const std::vector<QTreeWidgetItem*>& imageItems);
  // Below each disk of the tree: the search.
  void AddDiskSearches();
  void AddSearchItem(QTreeWidgetItem* parent, const QString& path, bool imageFile);
  // Lists source below parent as a volume that can be chosen.
  void AddDiskVolume(QTreeWidgetItem* parent, DISKVOLUMESOURCE source, bool found);
  // Takes away what an earlier search listed below parent.
  void ForgetFoundVolumes(QTreeWidgetItem* parent);
  // text, made unique among the items that can be chosen.
  QString UniqueText(const QString& text) const;
  QString ChosenName() const;
  // Opens the chosen volume, disk or image file; false after telling why not.
  bool OpenChosenSource(const QString& failureText, int buttonsOnFailure);
  void ReportOpenFailure(const QString& failureText, int buttonsOnFailure);
  bool LoadCatalogue();

  QTreeWidget* tree_;
  CXtndListBox* information_;
  std::vector<QTreeWidgetItem*> selectable_;
  std::size_t volumeItemCount_ = 0;  // the volume items lead selectable_
  std::size_t imageItemCount_ = 0;   // the image items follow them
  std::vector<DISKVOLUMESOURCE> diskVolumes_;  // their items end selectable_

  struct SearchTarget {
    QString path;    // the disk's device or the image file
    bool imageFile;
  };
  std::map<QTreeWidgetItem*, SearchTarget> searchItems_;
  int selectedIndex_ = -1;  // nothing chosen
  QTreeWidgetItem* addImage_ = nullptr;
};
