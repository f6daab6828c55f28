#pragma once
// The signature selection page: which file types the signature search looks
// for, and the size given to carved files whose length cannot be told.
#include <QHash>
#include <QList>

#include "engine/volume/file_signature.h"
#include "ui/wizard/wizard_page.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class CWizardSignaturesPage : public CWizardPageBase {
  Q_OBJECT
 public:
  explicit CWizardSignaturesPage(CWizardSheet& sheet);

  QComboBox& categoryBox() const { return *category_; }
  QTreeWidget& typeList() const { return *types_; }
  QPushButton& selectAllButton() const { return *selectAll_; }
  QPushButton& deselectAllButton() const { return *deselectAll_; }
  QLineEdit& sizeEdit() const { return *size_; }
  QComboBox& unitBox() const { return *unit_; }
  // "81 of 83 file types will be searched." (and that a filter does not narrow it)
  QString searchedText() const;

  // EN_KILLFOCUS of the size edit.
  void OnSizeKillFocus();

  void initializePage() override;
  // Back: the ticks are kept for the catalogue the drive page loads next.
  void cleanupPage() override;
  bool validatePage() override;
  int nextId() const override { return -1; }
  QString helpTopic() const override { return QStringLiteral("selectfiletypesforrecovery.htm"); }

 private:
  void FillCategories();
  void FillList();
  void KeepTicks();
  void RestoreTicks();
  void OnCategory();
  void OnItemChanged(QTreeWidgetItem* item, int column);
  void OnSelectShown(bool select);
  void OnSizeChanged();
  void OnUnit();
  bool Shown(const FILESIGNATURE& record) const;
  bool AnySelected() const;
  int SelectedCount() const;
  void UpdateFinish();
  std::uint64_t SizeInBytes() const;

  QComboBox* category_;
  QTreeWidget* types_;
  QPushButton* selectAll_;
  QPushButton* deselectAll_;
  QLineEdit* size_;
  QComboBox* unit_;
  QLabel* searched_;
  // The selected byte of each type when the page was left with Back, by its
  // three texts (a type listed twice keeps one byte per listing, in order).
  QHash<QString, QList<std::uint8_t>> ticks_;
};
