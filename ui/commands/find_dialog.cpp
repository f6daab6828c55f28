#include "ui/commands/find_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

#include "ui/mainframe/message_box_service.h"

namespace {

std::uint64_t UnitFactor(const QString& unit) {
  if (unit == QLatin1String("KB")) return 1024;
  if (unit == QLatin1String("MB")) return 1048576;
  return 1073741824;
}

int UnitDigits(const QString& unit) {
  if (unit == QLatin1String("KB")) return 7;
  if (unit == QLatin1String("MB")) return 4;
  return 1;
}

QComboBox* SortedCombo(const QStringList& entries, QWidget* parent) {
  QStringList sorted = entries;
  sorted.sort();
  auto* combo = new QComboBox(parent);
  combo->addItems(sorted);
  return combo;
}

}  // namespace

CFindDialog::CFindDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Find"));
  auto* grid = new QGridLayout(this);
  pattern_ = new QLineEdit(this);
  auto* label = new QLabel(QStringLiteral("&Find What"), this);
  label->setBuddy(pattern_);
  searchNow_ = new QPushButton(QStringLiteral("&Search Now"), this);
  searchNow_->setDefault(true);
  auto* cancel = new QPushButton(QStringLiteral("&Cancel"), this);
  options_ = new QPushButton(QStringLiteral("&Show Options"), this);
  matchCase_ = new QCheckBox(QStringLiteral("&Match Case"), this);
  sizeBox_ = new QCheckBox(QStringLiteral("Si&ze"), this);
  relation_ = SortedCombo({QStringLiteral("At most"), QStringLiteral("At least")}, this);
  relation_->setCurrentText(QStringLiteral("At most"));
  sizeEdit_ = new QLineEdit(QStringLiteral("1"), this);
  sizeEdit_->setMaxLength(7);
  sizeEdit_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), sizeEdit_));
  sizeEdit_->installEventFilter(this);
  unit_ = SortedCombo({QStringLiteral("KB"), QStringLiteral("MB"), QStringLiteral("GB")}, this);
  unit_->setCurrentIndex(0);
  grid->addWidget(label, 0, 0);
  grid->addWidget(searchNow_, 0, 2);
  grid->addWidget(pattern_, 1, 0, 1, 2);
  grid->addWidget(cancel, 1, 2);
  grid->addWidget(new QLabel(QStringLiteral("e.g. filename*.* or *.ext"), this), 2, 0, 1, 2);
  grid->addWidget(options_, 2, 2);
  grid->addWidget(matchCase_, 3, 0);
  grid->addWidget(sizeBox_, 4, 0);
  grid->addWidget(relation_, 4, 1);
  grid->addWidget(sizeEdit_, 5, 0);
  grid->addWidget(unit_, 5, 1);
  for (QWidget* widget : {static_cast<QWidget*>(relation_), static_cast<QWidget*>(sizeEdit_),
                          static_cast<QWidget*>(unit_), static_cast<QWidget*>(searchNow_)}) {
    widget->setEnabled(false);
  }
  setFixedSize(kFindCollapsedSize);
  connect(pattern_, &QLineEdit::textChanged, this, &CFindDialog::UpdateSearchNow);
  connect(options_, &QPushButton::clicked, this, &CFindDialog::ToggleOptions);
  connect(sizeBox_, &QCheckBox::toggled, this, &CFindDialog::SizeToggled);
  connect(relation_, &QComboBox::currentIndexChanged, this, &CFindDialog::SelectionChanged);
  connect(unit_, &QComboBox::currentIndexChanged, this, &CFindDialog::SelectionChanged);
  connect(sizeEdit_, &QLineEdit::textChanged, this, &CFindDialog::SizeTextChanged);
  connect(searchNow_, &QPushButton::clicked, this, &CFindDialog::SearchNow);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  pattern_->setFocus();
}

void CFindDialog::ToggleOptions() {
  expanded_ = !expanded_;
  setFixedSize(expanded_ ? kFindExpandedSize : kFindCollapsedSize);
  options_->setText(expanded_ ? QStringLiteral("&Hide Options") : QStringLiteral("&Show Options"));
}

void CFindDialog::SizeToggled(bool on) {
  relation_->setEnabled(on);
  sizeEdit_->setEnabled(on);
  unit_->setEnabled(on);
  UpdateSearchNow();
}

// A new unit or relation empties the size box for a new value. The person is
// still choosing, so the range message waits until a value is typed.
void CFindDialog::SelectionChanged() {
  sizeEdit_->setMaxLength(UnitDigits(unit_->currentText()));
  sizeEdit_->clear();
  UpdateSearchNow();
}

std::uint64_t CFindDialog::SizeValue() const {
  return sizeEdit_->text().toULongLong() * UnitFactor(unit_->currentText());
}

bool CFindDialog::SizeInRange() const {
  const std::uint64_t value = SizeValue();
  return value != 0 && value <= kFindMaxSizeLimit;
}

// An empty box only keeps Search Now disabled: the box is being cleared or
// has just been emptied for a new unit, and nothing out of range was typed.
void CFindDialog::SizeTextChanged() {
  if (!sizeBox_->isChecked()) return;
  if (!sizeEdit_->text().isEmpty() && !SizeInRange()) {
    ShowBox(this, QStringLiteral("Please provide value in range of 1KB to 4GB"), QStringLiteral("Error"),
            frontend::MessageIcon::Error);
    sizeEdit_->setFocus();
  }
  UpdateSearchNow();
}

// Search Now needs a pattern and, while Size is checked, a bound in range: a
// value out of range (5 GB, say, after its message was shown) must not come
// back to life by typing in the pattern or by a mere change of focus.
void CFindDialog::UpdateSearchNow() {
  searchNow_->setEnabled(!pattern_->text().isEmpty() && (!sizeBox_->isChecked() || SizeInRange()));
}

// Leaving the size box checks the value again, without a box.
bool CFindDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == sizeEdit_ && event->type() == QEvent::FocusOut && sizeBox_->isChecked()) UpdateSearchNow();
  return QDialog::eventFilter(watched, event);
}

void CFindDialog::SearchNow() {
  criteria_.pattern = pattern_->text().toStdU16String();
  criteria_.matchCase = matchCase_->isChecked();
  criteria_.sizeEnabled = sizeBox_->isChecked();
  criteria_.relation = relation_->currentText() == QLatin1String("At least") ? SizeRelation::AtLeast : SizeRelation::AtMost;
  criteria_.sizeLimit = SizeValue();
  accept();
}
