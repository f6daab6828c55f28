#include "ui/mainframe/browser/browser_delegate.h"

#include <QApplication>
#include <QStyle>

QRect BrowserDelegate::CheckImageRect(const QStyleOptionViewItem& viewOption, const QModelIndex& index) const {
  QStyleOptionViewItem option(viewOption);
  initStyleOption(&option, index);
  if (!option.features.testFlag(QStyleOptionViewItem::HasCheckIndicator)) return {};
  const QWidget* widget = option.widget;
  QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
  return style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, widget);
}
