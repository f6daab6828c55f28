#pragma once
// The drive selection page: one logical volume (Deleted File Recovery, Format
// Recovery) or one physical disk (Advanced File Recovery), opened before the
// wizard goes on, while the results of an earlier scan stay on screen.
#include <QTreeWidget>
#include <vector>

#include "ui/wizard/image_sources.h"
#include "ui/wizard/wizard_page.h"

class CWizardDriveSelectionPage : public CWizardPageBase {
  Q_OBJECT
 public:
  explicit CWizardDriveSelectionPage(CWizardSheet& sheet);

  QTreeWidget& driveTree() const { return *tree_; }
  CXtndListBox& informationList() const { return *information_; }
  // The items that can be chosen: volumes and then the session's image
  // files, or disks in Advanced File Recovery.
  const std::vector<QTreeWidgetItem*>& selectableItems() const { return selectable_; }
  // The chosen volume or disk's position in its records; for an image file,
  // the number of volumes plus the image's position; -1 when nothing is chosen.
  int selectedIndex() const { return selectedIndex_; }
  // TVN_SELCHANGED for the item with this text.
  void OnSelectItem(const QString& text);

  void initializePage() override;
  bool validatePage() override;
  int nextId() const override;
  QString helpTopic() const override;

 private:
  bool Physical() const;
  // The chosen image file; null when a volume, a disk or nothing is chosen.
  const IMAGEFILESOURCE* ChosenImage() const;
  QString ChosenName() const;
  // Opens the chosen volume, disk or image file; false after telling why not.
  bool OpenChosenSource(const QString& failureText, int buttonsOnFailure);
  void ReportOpenFailure(const QString& failureText, int buttonsOnFailure);
  bool LoadCatalogue();

  QTreeWidget* tree_;
  CXtndListBox* information_;
  std::vector<QTreeWidgetItem*> selectable_;
  std::size_t volumeItemCount_ = 0;  // the volume items lead selectable_
  int selectedIndex_ = -1;  // nothing chosen
};
