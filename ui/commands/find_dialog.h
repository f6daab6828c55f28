/*
 * Declares the Find dialog, its size constants and its widgets. The constructor builds a collapsed
 * dialog, Show Options switches between the two fixed sizes, and the size widgets and Search Now
 * are enabled only as the pattern, the Size box and the bound allow. Search Now copies the widgets
 * into criteria_ and accepts, after which criteria() is read.
 */
#pragma once
// CFindDialog: the name pattern and, behind Show Options, match case and a
// size bound with its relation and unit.
#include <QDialog>
#include <QSize>

#include "ui/commands/find_match.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

inline constexpr QSize kFindCollapsedSize{372, 166};
inline constexpr QSize kFindExpandedSize{372, 246};
// 4 GB in bytes, 4 × 1073741824, the largest bound SizeInRange allows; with GB chosen and the box
// limited to one digit, "4" passes and "5" is refused.
inline constexpr std::uint64_t kFindMaxSizeLimit = 4294967296ULL;

class CFindDialog : public QDialog {
  Q_OBJECT
 public:
  explicit CFindDialog(QWidget* parent = nullptr);

  // What Search Now took from the dialog.
  const FINDCRITERIA& criteria() const { return criteria_; }

  QLineEdit& patternEdit() { return *pattern_; }
  QPushButton& searchNowButton() { return *searchNow_; }
  QPushButton& optionsButton() { return *options_; }
  QCheckBox& matchCaseBox() { return *matchCase_; }
  QCheckBox& sizeBox() { return *sizeBox_; }
  QComboBox& relationCombo() { return *relation_; }
  QLineEdit& sizeEdit() { return *sizeEdit_; }
  QComboBox& unitCombo() { return *unit_; }
  bool expanded() const { return expanded_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ToggleOptions();
  void SizeToggled(bool on);
  void SelectionChanged();
  void SizeTextChanged();
  void SearchNow();
  std::uint64_t SizeValue() const;
  // 1 KB to 4 GB.
  bool SizeInRange() const;
  void UpdateSearchNow();

  // Filled only by SearchNow; before that it holds FINDCRITERIA's defaults.
  FINDCRITERIA criteria_;
  QLineEdit* pattern_;
  QPushButton* searchNow_;
  QPushButton* options_;
  QCheckBox* matchCase_;
  QCheckBox* sizeBox_;
  QComboBox* relation_;
  QLineEdit* sizeEdit_;
  QComboBox* unit_;
  // Starts false to match the collapsed size the constructor sets.
  bool expanded_ = false;
};
