#include "ui/commands/input_name.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/mainframe/message_box_service.h"
#include "ui/mainframe/text_fit.h"

namespace {

constexpr int kNameLineWidth = 420;

}  // namespace

CInputName::CInputName(QWidget* parent, const std::u16string& oldName) : QDialog(parent), oldName_(oldName) {
  setWindowTitle(QStringLiteral("Rename"));
  auto* layout = new QVBoxLayout(this);
  // The name is too long by definition and often has no blank to wrap at:
  // it is broken to the dialog's width so the dialog stays on the screen.
  auto* shown = new QLabel(this);
  shown->setObjectName(QStringLiteral("oldName"));
  shown->setTextFormat(Qt::PlainText);
  shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
  shown->setText(BreakToWidth(QString::fromStdU16String(oldName), shown->fontMetrics(), kNameLineWidth));
  layout->addWidget(shown);
  layout->addWidget(new QLabel(QString::fromLatin1(kNewNamePrompt), this));
  edit_ = new QLineEdit(this);
  auto* label = new QLabel(QStringLiteral("&New name"), this);
  label->setBuddy(edit_);
  layout->addWidget(label);
  layout->addWidget(edit_);
  edit_->setMaxLength(kNewNameMaxLength);
  ok_ = new QPushButton(QStringLiteral("OK"), this);
  ok_->setDefault(true);
  ok_->setEnabled(false);
  layout->addWidget(ok_);
  connect(edit_, &QLineEdit::textChanged, this, &CInputName::TextChanged);
  connect(ok_, &QPushButton::clicked, this, &CInputName::Accept);
  edit_->setFocus();
}

void CInputName::TextChanged(const QString& text) {
  if (text.isEmpty()) {
    ok_->setEnabled(false);
    return;
  }
  // Any forbidden character refuses the name, not only a typed last one: a
  // pasted name can hold them anywhere.
  const bool forbidden = HasForbiddenNameCharacter(text.toStdU16String());
  if (forbidden) {
    ShowBox(this, QString::fromLatin1(kNewNameForbiddenText), QStringLiteral("Error"), frontend::MessageIcon::Error);
  }
  const bool refused = forbidden || text.contains(QLatin1Char(' '));
  if (refused) {
    edit_->setFocus();
    edit_->selectAll();
  }
  ok_->setEnabled(!refused);
}

void CInputName::Accept() {
  result_ = NameWithOldExtension(edit_->text().toStdU16String(), oldName_);
  accept();
}

std::optional<std::u16string> AskNewNameWithDialog(QWidget* owner, const std::u16string& oldName) {
  CInputName dialog(owner, oldName);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.result();
}
