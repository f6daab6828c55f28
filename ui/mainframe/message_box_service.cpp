/*
 * Implements the message box service with Qt, and provides the accessor the rest of the program
 * goes through. MessageBoxes returns a replacement registered with SetMessageBoxService, or a
 * function-local QtMessageBoxService when none is set. Show converts the frontend icon and button
 * sets to QMessageBox values, widens the box so its title fits, and converts the clicked button
 * back to a BoxAnswer. The file and folder questions use QFileDialog and return an empty string
 * when the person cancels. The new-name question goes to a NameAsker installed with SetNameAsker
 * and answers nullopt when none is set.
 */
#include "ui/mainframe/message_box_service.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QMessageBox>

namespace {

// Null means the Qt service is used; SetMessageBoxService only stores this pointer and nothing
// here deletes it.
MessageBoxService* installed = nullptr;
// Room a title bar takes beside its text: the window icon and three buttons.
constexpr int kTitleBarExtras = 160;
// File-level, so it is shared by every QtMessageBoxService and set for all of them at once.
QtMessageBoxService::NameAsker nameAsker;

// Information, and any value outside the listed ones, falls through to Information.
QMessageBox::Icon ToQtIcon(frontend::MessageIcon icon) {
  switch (icon) {
    case frontend::MessageIcon::Error: return QMessageBox::Critical;
    case frontend::MessageIcon::Question: return QMessageBox::Question;
    case frontend::MessageIcon::Warning: return QMessageBox::Warning;
    case frontend::MessageIcon::Information: break;
  }
  return QMessageBox::Information;
}

// Ok, and any unlisted value, gives a lone Ok button.
QMessageBox::StandardButtons ToQtButtons(BoxButtons buttons) {
  switch (buttons) {
    case BoxButtons::YesNo: return QMessageBox::Yes | QMessageBox::No;
    case BoxButtons::YesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case BoxButtons::Ok: break;
  }
  return QMessageBox::Ok;
}

}  // namespace

void WidenForTitle(QMessageBox& box) {
  // A box sizes itself to its text; a short text ("Entry not found") would
  // cut its own title short. The title bar also holds the icon and buttons.
  auto* grid = qobject_cast<QGridLayout*>(box.layout());
  if (grid == nullptr) return;
  // Example: a title 90 pixels wide asks for 250 pixels. The spacer goes into a new last row
  // spanning all columns, with zero fixed height, so it widens the box without making it taller.
  const int width = box.fontMetrics().horizontalAdvance(box.windowTitle()) + kTitleBarExtras;
  grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                grid->columnCount());
}

BoxAnswer QtMessageBoxService::Show(QWidget* owner, const QString& text, const QString& caption,
                                    frontend::MessageIcon icon, BoxButtons buttons) {
  // An empty caption is replaced by the application title.
  QMessageBox box(ToQtIcon(icon), caption.isEmpty() ? kAppTitle : caption, text, ToQtButtons(buttons), owner);
  // With an owner only that window is blocked; without one the whole application is.
  box.setWindowModality(owner != nullptr ? Qt::WindowModal : Qt::ApplicationModal);
  WidenForTitle(box);
  switch (box.exec()) {
    case QMessageBox::Yes: return BoxAnswer::Yes;
    case QMessageBox::No: return BoxAnswer::No;
    case QMessageBox::Cancel: return BoxAnswer::Cancel;
    // Any other result, including Ok itself, counts as Ok in an Ok box and as Cancel otherwise.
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
  // When the typed name has no extension the suffix is added, e.g. "log" with "txt" becomes
  // "log.txt".
  dialog.setDefaultSuffix(defaultSuffix);
  // Preselects the proposed name so the person can accept it as it is.
  dialog.selectFile(proposedName);
  // An empty string means no file; SaveProcessLog, for one, stops on it.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().first();
}

QString QtMessageBoxService::AskOpenFileName(QWidget* owner, const QString& filter, const QString& defaultSuffix) {
  QFileDialog dialog(owner, QString(), QString(), filter);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  // Only a file that already exists can be accepted.
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setDefaultSuffix(defaultSuffix);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().first();
}

QString QtMessageBoxService::AskFolder(QWidget* owner, const QString& caption) {
  // Returns an empty string when the person cancels.
  return QFileDialog::getExistingDirectory(owner, caption);
}

void QtMessageBoxService::SetNameAsker(NameAsker asker) { nameAsker = std::move(asker); }

MessageBoxService& MessageBoxes() {
  static QtMessageBoxService real;
  return installed != nullptr ? *installed : real;
}

void SetMessageBoxService(MessageBoxService* service) { installed = service; }

void ShowBox(QWidget* owner, const QString& text, const QString& caption, frontend::MessageIcon icon) {
  MessageBoxes().Show(owner, text, caption, icon, BoxButtons::Ok);
}
