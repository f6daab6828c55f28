/*
 * Draws items the style's usual way, adds light grid lines when asked, and asks the style where an
 * item's check indicator lies.
 */
#include "ui/mainframe/browser/browser_delegate.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QTreeView>

BrowserDelegate::BrowserDelegate(bool gridLines, QObject* parent) : QStyledItemDelegate(parent), gridLines_(gridLines) {}

void BrowserDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QStyledItemDelegate::paint(painter, option, index);
  // Lines are drawn only on each cell's bottom and right edges, so neighbouring cells share one
  // line. Views other than a QTreeView get no lines.
  if (!gridLines_ || qobject_cast<const QTreeView*>(option.widget) == nullptr) return;
  painter->save();
  painter->setPen(QColor(208, 208, 216));
  painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
  painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
  painter->restore();
}

QRect BrowserDelegate::CheckImageRect(const QStyleOptionViewItem& viewOption, const QModelIndex& index) const {
  QStyleOptionViewItem option(viewOption);
  initStyleOption(&option, index);
  // An item whose model gives no check state has no indicator and gets an empty rectangle.
  if (!option.features.testFlag(QStyleOptionViewItem::HasCheckIndicator)) return {};
  const QWidget* widget = option.widget;
  QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
  return style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, widget);
}
