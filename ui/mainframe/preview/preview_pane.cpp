/*
 * Shows the selected item in the preview pane. ShowItem cancels any read, resets the labels and
 * then either shows a fixed message (nothing chosen, a folder, a source not open or not readable
 * now, an empty file) or starts a load and keeps its number in pending_. Loaded drops any result
 * whose number is not pending_, then switches the stack to the picture, the text view or a hex
 * dump and writes the note line. The dump's bytes are kept so a resize can lay them out again at
 * 16, 8 or 4 per line.
 */
#include "ui/mainframe/preview/preview_pane.h"

#include <QFontDatabase>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTextDocument>
#include <QVBoxLayout>

#include "engine/session/session.h"
#include "ui/mainframe/browser/caption_bar.h"
#include "ui/mainframe/browser/contents_list_model.h"

namespace {

const QString kNothingChosen = QStringLiteral("Select a file in the contents list to see what it holds.");

QLabel* WrappedLabel(QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  return label;
}

}  // namespace

QString PreviewSizeText(std::uint64_t bytes) {
  // Below 1024 as bytes; below a mebibyte as KiB with one decimal unless exact, so 65536 gives "64
  // KiB" and 1536 "1.5 KiB"; above that as MiB with one decimal, so 1048576 gives "1.0 MiB".
  if (bytes < 1024) return QStringLiteral("%1 bytes").arg(QLocale::c().toString(static_cast<qulonglong>(bytes)));
  if (bytes < (1u << 20)) return QStringLiteral("%1 KiB").arg(QString::number(static_cast<double>(bytes) / 1024, 'f', bytes % 1024 == 0 ? 0 : 1));
  return QStringLiteral("%1 MiB").arg(QString::number(static_cast<double>(bytes) / (1u << 20), 'f', 1));
}

void CPreviewPicture::SetPicture(const QImage& picture) {
  picture_ = picture;
  // Dropping the cached pixmap makes the next paint scale from the new image.
  scaled_ = QPixmap();
  update();
}

void CPreviewPicture::resizeEvent(QResizeEvent* event) {
  // The cache was scaled for the old size; cleared so the next paint scales again.
  scaled_ = QPixmap();
  QWidget::resizeEvent(event);
}

void CPreviewPicture::paintEvent(QPaintEvent*) {
  if (picture_.isNull()) return;
  // Keeps 4 pixels free on each side. A 1000×500 picture in a 408×308 widget: room 400×300, so it
  // is scaled to 400×200 and drawn at (4, 54); a picture that fits is drawn at its own size, never
  // enlarged.
  const QSize room = size() - QSize(8, 8);
  if (scaled_.isNull()) {
    const bool fitsAsItIs = picture_.width() <= room.width() && picture_.height() <= room.height();
    const QSize fit = fitsAsItIs ? picture_.size() : picture_.size().scaled(room, Qt::KeepAspectRatio);
    // A widget smaller than the margins can give an empty fit; nothing is drawn and the cache
    // stays empty, so a later paint tries again.
    if (fit.isEmpty()) return;
    scaled_ = QPixmap::fromImage(picture_.scaled(fit, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  }
  QPainter painter(this);
  painter.drawPixmap((width() - scaled_.width()) / 2, (height() - scaled_.height()) / 2, scaled_);
}

CPreviewPane::CPreviewPane(QWidget* parent)
    : QWidget(parent),
      caption_(new CaptionBar(QStringLiteral("Preview"), true, this)),
      title_(WrappedLabel(this)),
      state_(WrappedLabel(this)),
      note_(WrappedLabel(this)),
      stack_(new QStackedWidget(this)),
      message_(WrappedLabel(this)),
      picture_(new CPreviewPicture(this)),
      text_(new QPlainTextEdit(this)) {
  setObjectName(QStringLiteral("previewPane"));
  caption_->SetCloseToolTip(QStringLiteral("Hide the preview"));
  QFont bold = title_->font();
  bold.setBold(true);
  title_->setFont(bold);
  message_->setAlignment(Qt::AlignCenter);
  text_->setReadOnly(true);
  text_->setLineWrapMode(QPlainTextEdit::NoWrap);
  stack_->addWidget(message_);
  stack_->addWidget(picture_);
  stack_->addWidget(text_);
  auto* body = new QVBoxLayout;
  body->setContentsMargins(6, 4, 6, 4);
  body->setSpacing(4);
  body->addWidget(title_);
  body->addWidget(state_);
  body->addWidget(stack_, 1);
  body->addWidget(note_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(caption_);
  layout->addLayout(body, 1);
  setMinimumWidth(160);
  connect(caption_, &CaptionBar::closeRequested, this, &CPreviewPane::closeRequested);
  connect(&loader_, &PreviewLoader::loaded, this, &CPreviewPane::Loaded);
  // Starts the pane on the nothing-chosen message with no read.
  ShowItem(nullptr);
}

// A read cut short leaves the item without a preview until it is chosen again.
void CPreviewPane::Halt() {
  // A non-zero pending_ means an awaited result that will now never come, so "Reading..." is
  // replaced by a message.
  loader_.Halt();
  if (pending_ != 0) {
    pending_ = 0;
    ShowMessage(QStringLiteral("The preview is shown again once the running operation has ended."));
  }
}

void CPreviewPane::ShowItem(const NODE* node) {
  // Cancelled before anything else so no result of the previous item lands; clearing pending_ also
  // drops a result already posted.
  loader_.Cancel();
  pending_ = 0;
  shownKind_ = PreviewKind::None;
  picture_->SetPicture(QImage());
  state_->clear();
  note_->clear();
  if (node == nullptr) {
    title_->clear();
    ShowMessage(kNothingChosen);
    return;
  }
  title_->setText(QString::fromStdU16String(node->name));
  itemSize_ = node->size;
  if (node->IsFolder()) {
    ShowMessage(QStringLiteral("A folder: open it to see its files."));
    return;
  }
  // Without a judge installed the item shows as not judged.
  intactness_ = judge_ ? judge_(*node) : DATA_NOT_JUDGED;
  state_->setText(StateLine(0));
  const std::shared_ptr<const Volume> volume = session.volume;
  // A node from any volume other than the session's current one has nothing open to read from; the
  // shared pointer passed on keeps the volume alive during the read.
  if (volume == nullptr || node->volume != volume.get()) {
    ShowMessage(QStringLiteral("The source this item was found on is not open, so it cannot be shown."));
    return;
  }
  // Without a readability check installed, nothing is ever read.
  if (!sourceReadable_ || !sourceReadable_()) {
    ShowMessage(QStringLiteral("The preview is shown again once the running operation has ended."));
    return;
  }
  if (node->size == 0) {
    ShowMessage(QStringLiteral("An empty file."));
    return;
  }
  ShowMessage(QStringLiteral("Reading..."));
  // Load copies the node before returning, so the pane keeps no pointer into the tree.
  pending_ = loader_.Load(*node, volume);
}

QString CPreviewPane::StateLine(std::uint64_t unreadBytes) const {
  QString line = QStringLiteral("Recoverability: %1").arg(RecoverabilityText(intactness_));
  if (intactness_ == DATA_OVERWRITTEN) line += QStringLiteral(" (another file has taken some of its data since)");
  if (unreadBytes != 0) {
    line += QStringLiteral("\n%1 could not be read and would be saved as zeros").arg(PreviewSizeText(unreadBytes));
  }
  return line;
}

void CPreviewPane::Loaded(const PREVIEWRESULT& result) {
  // Results of older requests, and any arriving after Cancel, Clear or Halt, stop here.
  if (result.request != pending_) return;
  pending_ = 0;
  if (result.failed) {
    ShowMessage(QStringLiteral("This item could not be read for the preview."));
    return;
  }
  state_->setText(StateLine(result.unreadBytes));
  const PREVIEWCONTENT& content = result.content;
  shownKind_ = content.kind;
  switch (content.kind) {
    case PreviewKind::Picture:
      picture_->SetPicture(content.picture);
      stack_->setCurrentWidget(picture_);
      note_->setText(QStringLiteral("Picture, %1 \u00D7 %2 pixels").arg(content.picture.width()).arg(content.picture.height()));
      return;
    case PreviewKind::Text:
      ShowText(content.text, false);
      // bytesRead is below the size when the item is longer than kPreviewSniffBytes: a 100 KiB
      // text file shows "the first 64 KiB of 100 KiB".
      note_->setText(result.bytesRead < itemSize_
                         ? QStringLiteral("Text (%1): the first %2 of %3").arg(content.encoding, PreviewSizeText(result.bytesRead), PreviewSizeText(itemSize_))
                         : QStringLiteral("Text (%1)").arg(content.encoding));
      return;
    case PreviewKind::Hex: {
      hexBytes_ = content.bytes;
      ShowHex();
      QString why = QStringLiteral("Shown as bytes");
      if (result.brokenPicture) why = QStringLiteral("A picture that cannot be decoded (damaged or overwritten); its bytes");
      // Read sets at most one of the two picture flags, so the order of these lines only chooses
      // among exclusive cases.
      if (result.tooLargePicture) why = QStringLiteral("A picture too large to preview; its bytes");
      // The dump holds at most kPreviewHexBytes: a 10000-byte item notes "the first 4 KiB of 9.8
      // KiB".
      const std::uint64_t shown = std::min(itemSize_, kPreviewHexBytes);
      note_->setText(shown < itemSize_ ? QStringLiteral("%1: the first %2 of %3").arg(why, PreviewSizeText(shown), PreviewSizeText(itemSize_))
                                       : why);
      return;
    }
    case PreviewKind::None: ShowMessage(QStringLiteral("An empty file.")); return;
  }
}

// The widest line of a dump with perLine bytes fits the text view's width
// without a horizontal scroll: 16 bytes, or 8, or 4 on a narrow pane.
int CPreviewPane::HexBytesPerLineThatFit() const {
  // Measured with the fixed font ShowText uses for dumps; the margins count the document margin
  // and frame on both sides plus a vertical scroll bar, so the width still holds once the dump
  // scrolls.
  const QFontMetrics metrics(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  const int margins = 2 * static_cast<int>(text_->document()->documentMargin()) + 2 * text_->frameWidth() +
                      text_->verticalScrollBar()->sizeHint().width();
  const int room = stack_->width();
  for (int perLine : {16, 8}) {
    // The first line of a dump is as wide as any other, because a short last line is padded to
    // full width.
    const QString line = HexDump(QByteArray(perLine, 'x')).section(QLatin1Char('\n'), 0, 0);
    if (metrics.horizontalAdvance(line) + margins <= room) return perLine;
  }
  return 4;
}

void CPreviewPane::ShowHex() {
  hexBytesPerLine_ = HexBytesPerLineThatFit();
  ShowText(HexDump(hexBytes_, hexBytesPerLine_), true);
}

void CPreviewPane::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Rebuilt only when the count that fits changes, so resizing within one band keeps the text as
  // it is.
  if (shownKind_ == PreviewKind::Hex && stack_->currentWidget() == text_ && HexBytesPerLineThatFit() != hexBytesPerLine_) {
    ShowHex();
  }
}

void CPreviewPane::ShowMessage(const QString& text) {
  message_->setText(text);
  stack_->setCurrentWidget(message_);
}

void CPreviewPane::ShowText(const QString& text, bool fixedFont) {
  // Plain text uses the pane's own font; a dump needs fixed widths so its columns line up.
  text_->setFont(fixedFont ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : font());
  text_->setPlainText(text);
  stack_->setCurrentWidget(text_);
}

const QImage& CPreviewPane::picture() const { return picture_->picture(); }
QString CPreviewPane::shownText() const {
  if (stack_->currentWidget() == text_) return text_->toPlainText();
  return message_->text();
}
QString CPreviewPane::titleText() const { return title_->text(); }
QString CPreviewPane::stateText() const { return state_->text(); }
QString CPreviewPane::noteText() const { return note_->text(); }
