#pragma once
// The wizard's first page: the four recovery options and what each does.
#include "ui/wizard/wizard_page.h"

class QPushButton;

class CWizardMainPage : public CWizardPageBase {
  Q_OBJECT
 public:
  explicit CWizardMainPage(CWizardSheet& sheet);

  QPushButton& optionButton(int mode) const { return *options_[mode - 1]; }
  CXtndListBox& descriptionList() const { return *description_; }
  // WM_LOAD_DRIVES: runs drive discovery with the options disabled.
  void OnLoadDrives();

  void initializePage() override;
  int nextId() const override;
  QString helpTopic() const override { return QStringLiteral("retrovawizard.htm"); }

 private:
  void OnOption(int mode);
  void ShowModeDescription(int mode);

  QPushButton* options_[4];
  CXtndListBox* description_;
  bool drivesLoaded_ = false;
};
