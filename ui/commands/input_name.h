#pragma once
// CInputName: asks for a shorter name when a recovered file's name is too long
// for the destination. The old name's extension is kept.
#include <QDialog>
#include <optional>
#include <string>

#include "frontend/new_name_rules.h"

class QLabel;
class QLineEdit;
class QPushButton;

class CInputName : public QDialog {
  Q_OBJECT
 public:
  CInputName(QWidget* parent, const std::u16string& oldName);

  // After OK: the typed name with the old name's extension.
  const std::u16string& result() const { return result_; }
  QLineEdit& nameEdit() { return *edit_; }
  QPushButton& okButton() { return *ok_; }

 private:
  void TextChanged(const QString& text);
  void Accept();

  std::u16string oldName_;
  std::u16string result_;
  QLineEdit* edit_;
  QPushButton* ok_;
};

// The rename question of the extraction: runs CInputName; nothing when it was closed.
std::optional<std::u16string> AskNewNameWithDialog(QWidget* owner, const std::u16string& oldName);
