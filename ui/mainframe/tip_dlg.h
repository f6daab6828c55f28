#pragma once
// The tip of the day: one tip at a time from "stips.txt" (one tip a line;
// empty lines and lines starting with '#' are skipped), a Next Tip button and
// the "show at start-up" setting.
#include <QDialog>
#include <QStringList>

class QCheckBox;
class QLabel;

class CTipDlg : public QDialog {
  Q_OBJECT
 public:
  // Shows the tip after the one shown last time.
  CTipDlg(const QStringList& tips, QWidget* parent = nullptr);
  void NextTip();
  QString currentTip() const;
  bool showAtStartUp() const;

  static QStringList ReadTips(const QString& path);
  // The stored "show tips at start-up" setting (default on).
  static bool ShowTipsAtStartUp();

 private:
  void Store();
  QStringList tips_;
  int index_ = 0;
  QLabel* tip_ = nullptr;
  QCheckBox* startUp_ = nullptr;
};
