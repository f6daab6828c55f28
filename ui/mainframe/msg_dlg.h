#pragma once
// CMsgDlg: the notice shown once before the main window, warning against
// recovering drives with physical faults.
#include <QDialog>

class CMsgDlg : public QDialog {
  Q_OBJECT
 public:
  explicit CMsgDlg(QWidget* parent = nullptr);
  static const QString& NoticeText();
};
