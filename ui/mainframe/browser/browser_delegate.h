#pragma once
// The item delegate of both browser panes. It tells the controls where an
// item's check image lies, so a click there changes the check mark and a
// click on the icon or label navigates.
#include <QStyledItemDelegate>

class BrowserDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // viewOption: the view's options with rect set to the item's visual rect.
  QRect CheckImageRect(const QStyleOptionViewItem& viewOption, const QModelIndex& index) const;
};
