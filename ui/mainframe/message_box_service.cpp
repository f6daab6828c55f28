#include "ui/mainframe/message_box_service.h"

#include <QFileDialog>
#include <QMessageBox>

namespace {

MessageBoxService* installed = nullptr;
QtMessageBoxService::NameAsker nameAsker;

QMessageBox::Icon ToQtIcon(platform::MessageIcon icon) {
  switch (icon) {
    case platform::MessageIcon::Error: return QMessageBox::Critical;
    case platform::MessageIcon::Question: return QMessageBox::Question;
    case platform::MessageIcon::Warning: return QMessageBox::Warning;
    case platform::MessageIcon::Information: break;
  }
  return QMessageBox::Information;
}

QMessageBox::StandardButtons ToQtButtons(BoxButtons buttons) {
  switch (buttons) {
    case BoxButtons::YesNo: return QMessageBox::Yes | QMessageBox::No;
    case BoxButtons::YesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case BoxButtons::Ok: break;
  }
  return QMessageBox::Ok;
}

}  // namespace

BoxAnswer QtMessageBoxService::Show(QWidget* owner, const QString& text, const QString& caption,
                                    platform::MessageIcon icon, BoxButtons buttons) {
  QMessageBox box(ToQtIcon(icon), caption.isEmpty() ? kAppTitle : caption, text, ToQtButtons(buttons), owner);
  box.setWindowModality(owner != nullptr ? Qt::WindowModal : Qt::ApplicationModal);
  switch (box.exec()) {
    case QMessageBox::Yes: return BoxAnswer::Yes;
    case QMessageBox::No: return BoxAnswer::No;
    case QMessageBox::Cancel: return BoxAnswer::Cancel;
    default: return buttons == BoxButtons::Ok ? BoxAnswer::Ok : BoxAnswer::Cancel;
  }
}

std::optional<std::u16string> QtMessageBoxService::AskNewName(QWidget* owner, const std::u16string& oldName) {
  if (!nameAsker) return std::nullopt;
  return nameAsker(owner, oldName);
}

QString QtMessageBoxService::AskSaveFileName(QWidget* owner, const QString& filter, const QString& proposedName,
                                             const QString& defaultSuffix) {
  QFileDialog dialog(owner, QString(), proposedName, filter);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setDefaultSuffix(defaultSuffix);
  dialog.selectFile(proposedName);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().first();
}

QString QtMessageBoxService::AskOpenFileName(QWidget* owner, const QString& filter, const QString& defaultSuffix) {
  QFileDialog dialog(owner, QString(), QString(), filter);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setDefaultSuffix(defaultSuffix);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().first();
}

QString QtMessageBoxService::AskFolder(QWidget* owner, const QString& caption) {
  return QFileDialog::getExistingDirectory(owner, caption);
}

void QtMessageBoxService::SetNameAsker(NameAsker asker) { nameAsker = std::move(asker); }

MessageBoxService& MessageBoxes() {
  static QtMessageBoxService real;
  return installed != nullptr ? *installed : real;
}

void SetMessageBoxService(MessageBoxService* service) { installed = service; }

void ShowBox(QWidget* owner, const QString& text, const QString& caption, platform::MessageIcon icon) {
  MessageBoxes().Show(owner, text, caption, icon, BoxButtons::Ok);
}
