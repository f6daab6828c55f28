/*
 * Two small widgets share this file: a label whose setters each change one attribute, and a list
 * box of explanatory lines. Every label setter copies the current palette or font, changes one
 * field and writes it back, so earlier settings survive. The list box keeps the line height,
 * bullet size and text colour, and a private delegate, a friend of the box, reads them while
 * painting. Each line stores its bullet icon name under an extra data role. The box takes no
 * selection, focus or mouse clicks, so it only displays lines.
 */
#include "ui/mainframe/controls.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include "ui/mainframe/icons.h"

namespace {
// The role under which InsertLine stores a line's bullet name and from which the delegate's paint
// reads it back.
constexpr int kBulletRole = Qt::UserRole + 1;
}

CTXtndStatic::CTXtndStatic(QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::PlainText);
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void CTXtndStatic::SetLabelText(const QString& text) { setText(text); }

void CTXtndStatic::SetLabelTextColour(const QColor& colour) {
  QPalette labelPalette = palette();
  labelPalette.setColor(QPalette::WindowText, colour);
  setPalette(labelPalette);
}

void CTXtndStatic::SetLabelFont(const QFont& labelFont) { setFont(labelFont); }

void CTXtndStatic::SetLabelPointSize(int points) {
  QFont labelFont = font();
  labelFont.setPointSize(points);
  setFont(labelFont);
}

void CTXtndStatic::SetLabelBold(bool bold) {
  QFont labelFont = font();
  labelFont.setBold(bold);
  setFont(labelFont);
}

class XtndLineDelegate : public QStyledItemDelegate {
 public:
  explicit XtndLineDelegate(CXtndListBox* box) : QStyledItemDelegate(box), box_(box) {}

  // Every line gets the box's lineHeight_, which fits the uniform item sizes the box turns on;
  // only the width comes from the base delegate.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return {QStyledItemDelegate::sizeHint(option, index).width(), box_->lineHeight_};
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    painter->save();
    QFont lineFont = box_->font();
    // Lines use an 11-pixel bold face whatever point size the box's own font has.
    lineFont.setPixelSize(11);
    lineFont.setBold(true);
    painter->setFont(lineFont);
    const QRect rect = option.rect;
    const QString text = index.data().toString();
    const int bulletWidth = box_->bulletSize_.width();
    // A header is filled with the highlight colour and given white top and left edges and black
    // bottom and right edges; mid(3) drops the leading "HDR" from the drawn text.
    if (box_->IsHeaderLine(index.row())) {
      painter->fillRect(rect, box_->palette().color(QPalette::Highlight));
      painter->setPen(Qt::white);
      painter->drawLine(rect.topLeft(), rect.topRight());
      painter->drawLine(rect.topLeft(), rect.bottomLeft());
      painter->setPen(Qt::black);
      painter->drawLine(rect.bottomLeft(), rect.bottomRight());
      painter->drawLine(rect.topRight(), rect.bottomRight());
      painter->setPen(Qt::white);
      painter->drawText(rect.adjusted(bulletWidth + 1, 0, 0, 0), Qt::AlignVCenter | Qt::TextSingleLine, text.mid(3));
    } else {
      const QString bullet = index.data(kBulletRole).toString();
      if (!bullet.isEmpty()) {
        const QSize size = box_->bulletSize_;
        const QRect target(rect.left() + 5, rect.top() + (rect.height() - size.height()) / 2, size.width(), size.height());
        AppIcon(bullet.toLatin1().constData()).paint(painter, target);
      }
      painter->setPen(box_->textColour_);
      // The text starts bullet width plus 10 in, with or without a bullet, so a 16-wide bullet
      // puts every plain line's text 26 pixels in.
      painter->drawText(rect.adjusted(bulletWidth + 10, 0, 0, 0), Qt::AlignVCenter | Qt::TextSingleLine, text);
    }
    painter->restore();
  }

 private:
  CXtndListBox* box_;
};

CXtndListBox::CXtndListBox(QWidget* parent) : QListWidget(parent) {
  textColour_ = palette().color(QPalette::WindowText);
  setItemDelegate(new XtndLineDelegate(this));
  setSelectionMode(NoSelection);
  setFocusPolicy(Qt::NoFocus);
  setUniformItemSizes(true);
  setVerticalScrollMode(ScrollPerItem);
}

bool CXtndListBox::IsHeaderLine(int row) const {
  // Only the line shown at the box's top edge can be a header; the box
  // scrolls by whole lines, so that is the line the scroll bar points at.
  const QListWidgetItem* line = item(row);
  if (line == nullptr || !line->text().startsWith(QLatin1String("HDR"))) return false;
  // Per-item scrolling makes the scroll value the row of the top line: scrolled down 3 lines, only
  // row 3 can be a header, and an "HDR" line anywhere else is drawn as plain text with its prefix.
  return row == verticalScrollBar()->value();
}

void CXtndListBox::SetLineHeight(int height) {
  lineHeight_ = height;
  // Item sizes are cached because they are uniform; the layout is redone so the new height takes
  // effect.
  doItemsLayout();
  viewport()->update();
}

void CXtndListBox::SetLineTextColour(const QColor& colour) {
  textColour_ = colour;
  viewport()->update();
}

void CXtndListBox::SetBackColour(const QColor& colour) {
  QPalette boxPalette = palette();
  boxPalette.setColor(QPalette::Base, colour);
  setPalette(boxPalette);
  viewport()->update();
}

void CXtndListBox::SetBulletSize(int height, int width) {
  // The arguments come height first and are stored in QSize's width-then-height order.
  bulletSize_ = QSize(width, height);
  viewport()->update();
}

void CXtndListBox::AddLine(const QString& bullet, const QString& text) { InsertLine(count(), bullet, text); }

void CXtndListBox::InsertLine(int index, const QString& bullet, const QString& text) {
  auto* line = new QListWidgetItem(text);
  line->setData(kBulletRole, bullet);
  insertItem(index, line);
  viewport()->update();
}

// Presses and double clicks are swallowed before the base class sees them, so no line becomes
// current.
void CXtndListBox::mousePressEvent(QMouseEvent* event) { event->accept(); }
void CXtndListBox::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }
