#pragma once
// The item delegate of both browser panes. It tells the controls where an
// item's check image lies, so a click there changes the check mark and a
// click on the icon or label navigates; in the details table it draws the
// grid lines.
#include <QStyledItemDelegate>

class BrowserDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  explicit BrowserDelegate(bool gridLines, QObject* parent = nullptr);
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  // viewOption: the view's options with rect set to the item's visual rect.
  QRect CheckImageRect(const QStyleOptionViewItem& viewOption, const QModelIndex& index) const;

 private:
  bool gridLines_;
};
