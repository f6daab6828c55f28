#pragma once
// The contents list pane: CTXtndListView (caption bar "Contents List" over
// the control) shows the children of the current folder. Details mode is
// CTXtndListCtrl, a table with the four columns; the large-icon, small-icon
// and list modes show the same model and selection in CTXtndIconListCtrl.
#include <QListView>
#include <QTreeView>
#include <QWidget>

#include "ui/mainframe/browser/contents_list_model.h"

class BrowserDelegate;
class CaptionBar;
class CTXtndListView;
class QLabel;
class CTXtndTreeCtrl;
class QLineEdit;
class QStackedWidget;

// View modes of the frame's View menu.
enum ListViewMode : int {
  VIEW_LARGE_ICONS = 4,
  VIEW_SMALL_ICONS = 5,
  VIEW_LIST = 6,
  VIEW_DETAILS = 7,
};

class CTXtndListCtrl : public QTreeView {
  Q_OBJECT
 public:
  CTXtndListCtrl(CTXtndListView& owner, QWidget* parent);
  bool HitsCheckImage(const QModelIndex& index, QPoint point) const;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  CTXtndListView& owner_;
};

class CTXtndIconListCtrl : public QListView {
  Q_OBJECT
 public:
  CTXtndIconListCtrl(CTXtndListView& owner, QWidget* parent);
  bool HitsCheckImage(const QModelIndex& index, QPoint point) const;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  CTXtndListView& owner_;
};

class CTXtndListView : public QWidget {
  Q_OBJECT
 public:
  explicit CTXtndListView(QWidget* parent = nullptr);

  void SetTreeCtrl(CTXtndTreeCtrl* tree) { tree_ = tree; }
  ContentsListModel& listModel() { return *model_; }
  CTXtndListCtrl& listCtrl() { return *details_; }
  CTXtndIconListCtrl& iconListCtrl() { return *icons_; }
  // The control of the current view mode.
  QAbstractItemView& activeCtrl();
  CaptionBar& captionBar() { return *caption_; }
  // The filter box above the rows: narrows them by name as the user types.
  QLineEdit& filterEdit() { return *filter_; }
  BrowserDelegate& delegate() { return *delegate_; }
  int viewMode() const { return viewMode_; }

  // WM_LIST_SHOW_CHILDREN: one row per NODE of the chain from first.
  void ShowChildren(NODE* first);
  // WM_LIST_REFRESH_CHECKS: the rows' check images follow their checked bytes.
  void RefreshChecks();
  // One of the four ListViewMode values; others are ignored.
  void SetViewMode(int mode);
  // A click on column k's header.
  void SortByColumn(int column);
  int sortColumn() const { return sortColumn_; }
  bool sortAscending() const { return sortAscending_; }

  // Input from either control.
  void ToggleRow(int row);
  void ToggleLastSelectedRow();
  void OpenRow(int row);

  // A text shown across the empty list (what a scan that found nothing
  // suggests next); empty to show none.
  void SetEmptyText(const QString& text);
  QString emptyText() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void ConfigureIconList(int mode);

  ContentsListModel* model_;
  BrowserDelegate* delegate_;
  CaptionBar* caption_;
  QLineEdit* filter_;
  QStackedWidget* stack_;
  CTXtndListCtrl* details_;
  CTXtndIconListCtrl* icons_;
  QLabel* emptyText_;
  CTXtndTreeCtrl* tree_ = nullptr;
  int viewMode_ = VIEW_DETAILS;
  // The last sort: none yet, and a first click on any column sorts ascending.
  int sortColumn_ = -1;
  bool sortAscending_ = false;
  bool headerAscending_ = true;
};
