#pragma once
// The drive selection page: one logical volume (Deleted File Recovery, Format
// Recovery) or one physical disk (Advanced File Recovery), opened before the
// wizard goes on.
#include <QTreeWidget>
#include <vector>

#include "ui/wizard/wizard_page.h"

class CWizardDriveSelectionPage : public CWizardPageBase {
  Q_OBJECT
 public:
  explicit CWizardDriveSelectionPage(CWizardSheet& sheet);

  QTreeWidget& driveTree() const { return *tree_; }
  CXtndListBox& informationList() const { return *information_; }
  // The items that can be chosen: volumes, or disks in Advanced File Recovery.
  const std::vector<QTreeWidgetItem*>& selectableItems() const { return selectable_; }
  int selectedIndex() const { return selectedIndex_; }
  // TVN_SELCHANGED for the item with this text.
  void OnSelectItem(const QString& text);

  void initializePage() override;
  bool validatePage() override;
  int nextId() const override;
  QString helpTopic() const override;

 private:
  bool Physical() const;
  bool OpenChosenSource(const QString& failureText, int buttonsOnFailure);
  bool LoadCatalogue();

  QTreeWidget* tree_;
  CXtndListBox* information_;
  std::vector<QTreeWidgetItem*> selectable_;
  int selectedIndex_ = 255;
};
