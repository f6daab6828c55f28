/*
 * Runs the last wizard page, where the user ticks the file types of the signature catalogue in
 * session.signatureList and sets the size given to carved files of unknown length. The catalogue
 * records are the one store of ticks: the tree shows only records in the chosen category, and its
 * check boxes write back to those records. Finish is offered only while a type is ticked and the
 * size is in range. Ticks survive a trip back to the drive page through ticks_, because that page
 * loads the catalogue again. validatePage narrows the catalogue to the chosen types and posts the
 * started log entry.
 */
#include "ui/wizard/wizard_signatures_page.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTreeWidget>

#include "engine/carving/signature_catalogue.h"
#include "engine/session/session.h"
#include "frontend/file_type_texts.h"
#include "ui/mainframe/message_box_service.h"
#include "ui/wizard/wizard_sheet.h"

namespace {

constexpr std::uint64_t kLargestKilobytes = 4194304ULL;    // 4 GB in KB

// Converts a record's fixed-size text field through FieldText and reads the result as Latin-1,
// taking the length from the string rather than the array.
template <std::size_t N>
QString FieldQText(const char (&field)[N]) {
  const std::string text = FieldText(field);
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// The order name, extension, category matches the tree's three columns, which OnItemChanged
// compares against item texts.
QStringList ColumnsOf(const FILESIGNATURE& record) {
  return {FieldQText(record.typeName), FieldQText(record.extension), FieldQText(record.category)};
}

// The 0x1F separator keeps the parts apart. Name "ab" with extension "c" and name "a" with
// extension "bc" therefore give different keys.
QString TicksKey(const FILESIGNATURE& record) { return ColumnsOf(record).join(QChar(0x1F)); }

}  // namespace

CWizardSignaturesPage::CWizardSignaturesPage(CWizardSheet& sheet) : CWizardPageBase(sheet, true) {
  auto* title = new QLabel(QStringLiteral("File Selection Filter"), this);
  title->setFont(QFont(QStringLiteral("Verdana"), 8, QFont::Bold));
  category_ = new QComboBox(this);
  types_ = new QTreeWidget(this);
  types_->setRootIsDecorated(false);
  types_->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Extension"), QStringLiteral("Category")});
  types_->setColumnWidth(0, 200);
  types_->setColumnWidth(1, 120);
  types_->headerItem()->setTextAlignment(1, Qt::AlignRight);
  types_->headerItem()->setTextAlignment(2, Qt::AlignRight);
  types_->setAlternatingRowColors(true);
  selectAll_ = new QPushButton(QStringLiteral("&Select All"), this);
  deselectAll_ = new QPushButton(QStringLiteral("&Deselect All"), this);
  size_ = new QLineEdit(QStringLiteral("1"), this);
  size_->setAlignment(Qt::AlignRight);
  // Only digits can be typed. The default limit of 7 digits covers 4194304 KB.
  size_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), size_));
  size_->setMaxLength(7);
  size_->setFixedWidth(110);
  unit_ = new QComboBox(this);
  unit_->addItems({QStringLiteral("KB"), QStringLiteral("MB"), QStringLiteral("GB")});
  auto* row = new QHBoxLayout;
  row->addWidget(selectAll_);
  row->addWidget(deselectAll_);
  row->addStretch(1);
  auto* sizeLabel = new QLabel(QStringLiteral("File &Size:"), this);
  sizeLabel->setBuddy(size_);
  row->addWidget(sizeLabel);
  row->addWidget(size_);
  row->addWidget(unit_);
  const QString sizeMeaning = QStringLiteral("File Size is the size given to a found file whose end cannot be told.");
  size_->setToolTip(sizeMeaning);
  searched_ = new QLabel(this);
  searched_->setObjectName(QStringLiteral("searchedTypes"));
  auto* meaning = new QLabel(sizeMeaning, this);
  meaning->setObjectName(QStringLiteral("sizeMeaning"));
  body().addWidget(title);
  body().addWidget(category_);
  body().addWidget(types_, 1);
  body().addWidget(searched_);
  body().addLayout(row);
  body().addWidget(meaning);
  connect(category_, &QComboBox::currentTextChanged, this, &CWizardSignaturesPage::OnCategory);
  connect(types_, &QTreeWidget::itemChanged, this, &CWizardSignaturesPage::OnItemChanged);
  connect(selectAll_, &QPushButton::clicked, this, [this] { OnSelectShown(true); });
  connect(deselectAll_, &QPushButton::clicked, this, [this] { OnSelectShown(false); });
  // textEdited fires only for typing, not for setText, which is why OnUnit calls OnSizeChanged
  // itself.
  connect(size_, &QLineEdit::textEdited, this, &CWizardSignaturesPage::OnSizeChanged);
  connect(size_, &QLineEdit::editingFinished, this, &CWizardSignaturesPage::OnSizeKillFocus);
  connect(unit_, &QComboBox::currentTextChanged, this, &CWizardSignaturesPage::OnUnit);
  SetCaption(QStringLiteral("Please select file formats to be searched"));
}

// The drive page loads the catalogue afresh each time it moves on, so the
// user's ticks from an earlier visit are put back into the new records: the
// list then shows exactly what Finish will search for.
void CWizardSignaturesPage::initializePage() {
  sheet().setWindowTitle(kWizardTitle);
  ShowStartUpSetting();
  // Ticks are restored before the list is built, so the check boxes show them. Categories are
  // filled before the list, because Shown reads the chosen category.
  RestoreTicks();
  FillCategories();
  FillList();
  UpdateFinish();
}

// Finish is there whenever a type is ticked and the size is in range; the
// line above the buttons says how many types the search runs, which are all
// the ticked ones whatever the filter shows.
void CWizardSignaturesPage::UpdateFinish() {
  const std::uint64_t bytes = SizeInBytes();
  const bool sizeFits = bytes >= 1 && bytes <= kLargestFileSize;
  // The flags come to 5 (Back, Finish) or 9 (Back, Finish disabled).
  SetButtons(sizeFits && AnySelected() ? WIZB_BACK | WIZB_FINISH : WIZB_BACK | WIZB_DISABLEDFINISH);
  searched_->setText(QString::fromStdString(SearchedTypesText(static_cast<std::size_t>(SelectedCount()),
                                                               session.signatureList.size(),
                                                               category_->currentText().toStdString())));
}

int CWizardSignaturesPage::SelectedCount() const {
  int count = 0;
  // Only a selected byte of exactly 1 counts as ticked, the same test FillList and AnySelected
  // use.
  for (const FILESIGNATURE& record : session.signatureList) count += record.selected == 1 ? 1 : 0;
  return count;
}

void CWizardSignaturesPage::cleanupPage() {
  // Taken before the base cleanup, while the catalogue still holds this visit's ticks.
  KeepTicks();
  CWizardPageBase::cleanupPage();
}

void CWizardSignaturesPage::KeepTicks() {
  ticks_.clear();
  // Records are visited in catalogue order, so a type listed twice stores its two bytes in that
  // order.
  for (const FILESIGNATURE& record : session.signatureList) ticks_[TicksKey(record)].append(record.selected);
}

void CWizardSignaturesPage::RestoreTicks() {
  // Working on a copy leaves ticks_ whole, so a later visit can restore from it again.
  QHash<QString, QList<std::uint8_t>> remaining = ticks_;
  for (FILESIGNATURE& record : session.signatureList) {
    const auto kept = remaining.find(TicksKey(record));
    if (kept == remaining.end() || kept->isEmpty()) continue;
    // Each record with the same key takes the next kept byte. With kept [1, 0], the first matching
    // record gets 1, the second gets 0, and a third keeps the byte it was loaded with. A type new
    // to the catalogue also keeps its loaded byte.
    record.selected = kept->takeFirst();
  }
}

// The categories sorted, then "All"; the filter chosen before stays chosen
// while the catalogue still has it.
void CWizardSignaturesPage::FillCategories() {
  // Blocked so that clear, addItems and setCurrentText do not reach OnCategory while the box is
  // rebuilt.
  const QSignalBlocker quiet(category_);
  const QString chosen = category_->currentText();
  QStringList categories;
  for (const FILESIGNATURE& record : session.signatureList) {
    const QString category = FieldQText(record.category);
    if (!categories.contains(category)) categories.append(category);
  }
  categories.sort();
  // All is appended after sorting, so it always sits last.
  categories.append(QStringLiteral("All"));
  category_->clear();
  category_->addItems(categories);
  // Example: if Images was chosen and the new catalogue has no Images records, the filter falls
  // back to All.
  category_->setCurrentText(categories.contains(chosen) ? chosen : QStringLiteral("All"));
}

bool CWizardSignaturesPage::Shown(const FILESIGNATURE& record) const {
  const QString filter = category_->currentText();
  return filter == QStringLiteral("All") || FieldQText(record.category) == filter;
}

void CWizardSignaturesPage::FillList() {
  // Blocked so that setCheckState does not reach OnItemChanged and write the same values back.
  const QSignalBlocker quiet(types_);
  types_->clear();
  for (const FILESIGNATURE& record : session.signatureList) {
    // Rows are added in catalogue order, skipping records outside the filter. OnSelectShown
    // depends on that same order.
    if (!Shown(record)) continue;
    auto* item = new QTreeWidgetItem(types_, ColumnsOf(record));
    item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    item->setCheckState(0, record.selected == 1 ? Qt::Checked : Qt::Unchecked);
  }
}

void CWizardSignaturesPage::OnCategory() {
  FillList();
  UpdateFinish();
}

bool CWizardSignaturesPage::AnySelected() const {
  for (const FILESIGNATURE& record : session.signatureList) {
    if (record.selected == 1) return true;
  }
  return false;
}

// A click on the check box of a type: the first record with the same three
// texts follows it.
void CWizardSignaturesPage::OnItemChanged(QTreeWidgetItem* item, int column) {
  // Only column 0 carries the check box, so changes in other columns are ignored.
  if (column != 0) return;
  const QStringList texts{item->text(0), item->text(1), item->text(2)};
  for (FILESIGNATURE& record : session.signatureList) {
    if (ColumnsOf(record) == texts) {
      record.selected = item->checkState(0) == Qt::Checked ? 1 : 0;
      break;
    }
  }
  UpdateFinish();
}

void CWizardSignaturesPage::OnSelectShown(bool select) {
  const QSignalBlocker quiet(types_);
  int row = 0;
  for (FILESIGNATURE& record : session.signatureList) {
    // row advances only for shown records, as in FillList, so tree row n is the nth shown record.
    // Signals are blocked, so the records are written directly here.
    if (!Shown(record)) continue;
    record.selected = select ? 1 : 0;
    if (QTreeWidgetItem* item = types_->topLevelItem(row++)) item->setCheckState(0, select ? Qt::Checked : Qt::Unchecked);
  }
  UpdateFinish();
}

std::uint64_t CWizardSignaturesPage::SizeInBytes() const {
  return FileSizeInBytes(size_->text().toStdString(), unit_->currentText().toStdString());
}

void CWizardSignaturesPage::OnSizeChanged() {
  const std::uint64_t bytes = SizeInBytes();
  // This is the same range test UpdateFinish applies.
  if (bytes >= 1 && bytes <= kLargestFileSize) {
    UpdateFinish();
    return;
  }
  // The box appears on every out-of-range edit, and Finish stays disabled until an edit brings the
  // size back into range.
  ShowBox(this, QString::fromLatin1(kFileSizeRangeText), QStringLiteral("Error"), frontend::MessageIcon::Error);
  SetButtons(WIZB_BACK | WIZB_DISABLEDFINISH);
}

void CWizardSignaturesPage::OnSizeKillFocus() {
  // This test uses the typed number itself, whatever unit is chosen. An empty edit reads as 0 and
  // fails.
  const std::uint64_t value = size_->text().toULongLong();
  if (value >= 1 && value <= kLargestKilobytes) {
    UpdateFinish();
    return;
  }
  ShowBox(this, QStringLiteral("Please provide value in range of 1KB to 4GB."), QStringLiteral("Error"),
          frontend::MessageIcon::Error);
  SetButtons(WIZB_BACK | WIZB_DISABLEDFINISH);
  // Focus returns to the edit so the value can be corrected at once.
  size_->setFocus();
}

void CWizardSignaturesPage::OnUnit() {
  const QString unit = unit_->currentText();
  // The digit limits are 7 for KB, 4 for MB and 1 for GB. The text is reset to 1 so that a number
  // typed under another unit is not read in the new one.
  size_->setMaxLength(unit == QStringLiteral("KB") ? 7 : unit == QStringLiteral("MB") ? 4 : 1);
  size_->setText(QStringLiteral("1"));
  // Called directly because setText does not emit textEdited.
  OnSizeChanged();
}

bool CWizardSignaturesPage::validatePage() {
  std::uint32_t count = 0;
  // count is filled by BuildSelectedSignatures and used for the log text. For example, 12 gives
  // "12 file type(s) to search".
  std::vector<FILESIGNATURE> selected = BuildSelectedSignatures(
      session.signatureList, size_->text().toStdString(), unit_->currentText().toStdString(), count);
  // From here on, the session catalogue holds only what the builder returned.
  session.signatureList = std::move(selected);
  LOGENTRY& entry = *sheet().logEntry;
  entry.status = LOG_STARTED;
  entry.description = QStringLiteral("%1 file type(s) to search").arg(count);
  if (sheet().services().sendLogEntry) sheet().services().sendLogEntry(entry);
  // Finish is never refused here; the page can only be held back earlier, through isComplete.
  return true;
}

QString CWizardSignaturesPage::searchedText() const { return searched_->text(); }
