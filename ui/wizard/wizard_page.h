#pragma once
// What every wizard page shares: the caption bar across its top, the
// hyperlink and run-on-startup check box along its bottom, the wizard
// buttons it posts, and the explanatory line lists.
#include <QWizardPage>

#include "frontend/wizard_texts.h"

class CWizardSheet;
class CXtndListBox;
class QCheckBox;
class QLabel;
class QVBoxLayout;

class CWizardPageBase : public QWizardPage {
  Q_OBJECT
 public:
  CWizardPageBase(CWizardSheet& sheet, bool storesStartUp);

  // PSM_SETWIZBUTTONS: Next or Finish enabled when flags hold 2 or 4.
  void SetButtons(int flags);
  int buttons() const { return buttons_; }
  bool isComplete() const override { return (buttons_ & 6) != 0 && (buttons_ & 8) == 0; }

  void SetCaption(const QString& text);
  QString captionText() const;
  QCheckBox& startUpBox() const { return *startUpBox_; }
  // The help topic of the page as it is now.
  virtual QString helpTopic() const = 0;

 protected:
  // The layout between the caption bar and the bottom row.
  QVBoxLayout& body() const { return *body_; }
  CWizardSheet& sheet() const { return sheet_; }
  // Sets the check box from the sheet's setting.
  void ShowStartUpSetting();

 private:
  CWizardSheet& sheet_;
  QLabel* caption_;
  QVBoxLayout* body_;
  QCheckBox* startUpBox_;
  int buttons_ = 0;
};

// Empties list and fills it with a header line and the given lines, with the
// item heights, colours and bullets of the wizard's descriptions.
void ShowDescription(CXtndListBox& list, const QString& header, const DescriptionLine* lines, int count,
                     int lineHeight = 14);
template <int N>
void ShowDescription(CXtndListBox& list, const QString& header, const DescriptionLine (&lines)[N],
                     int lineHeight = 14) {
  ShowDescription(list, header, lines, N, lineHeight);
}
// A description list styled for the wizard.
CXtndListBox* NewDescriptionList(QWidget* parent);
