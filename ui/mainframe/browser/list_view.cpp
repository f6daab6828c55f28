/*
 * Builds the contents list pane, whose details table and icon list share one model, one delegate
 * and one selection model, stacked so only the control of the current view mode is visible. Both
 * controls pass their presses, double clicks and Space keys through shared helpers to the owner's
 * ToggleRow, OpenRow and ToggleLastSelectedRow. These hand check changes and folder openings to
 * the folder tree control set by SetTreeCtrl. Header clicks sort the model through SortByColumn,
 * and the filter box's text goes straight to the model's name filter.
 */
#include "ui/mainframe/browser/list_view.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "ui/mainframe/browser/browser_delegate.h"
#include "ui/mainframe/browser/caption_bar.h"
#include "ui/mainframe/browser/tree_view.h"

namespace {

// Both controls take the same input: a click exactly on a row's check image
// toggles it after the default handling (selection); a double click on a
// folder's icon or label opens it; Space toggles the last selected row.
template <class Ctrl>
void AfterPress(const Ctrl& ctrl, CTXtndListView& owner, QMouseEvent* event) {
  // The toggle runs after the default press handling, so the selection has already moved to the
  // clicked row.
  const QPoint point = event->position().toPoint();
  const QModelIndex index = ctrl.indexAt(point);
  if (event->button() == Qt::LeftButton && index.isValid() && index.column() == COLUMN_NAME &&
      ctrl.HitsCheckImage(index, point)) {
    owner.ToggleRow(index.row());
  }
}

template <class Ctrl>
void OnDoubleClick(const Ctrl& ctrl, CTXtndListView& owner, QMouseEvent* event) {
  const QPoint point = event->position().toPoint();
  const QModelIndex index = ctrl.indexAt(point);
  if (event->button() != Qt::LeftButton || !index.isValid()) return;
  // A double click on the check image neither opens the row nor reaches the default handling; its
  // first press has already toggled the check once.
  if (index.column() == COLUMN_NAME && ctrl.HitsCheckImage(index, point)) return;
  // OpenRow ignores rows that are not folders.
  owner.OpenRow(index.row());
}

bool HandledKey(CTXtndListView& owner, QKeyEvent* event) {
  // Only Space is taken here; every other key keeps the view's default navigation.
  if (event->key() != Qt::Key_Space) return false;
  owner.ToggleLastSelectedRow();
  return true;
}

}  // namespace

CTXtndListCtrl::CTXtndListCtrl(CTXtndListView& owner, QWidget* parent) : QTreeView(parent), owner_(owner) {
  setObjectName(QStringLiteral("contentsList"));
  setRootIsDecorated(false);
  setItemsExpandable(false);
  setUniformRowHeights(true);
  setAllColumnsShowFocus(true);
  setSelectionBehavior(SelectRows);
  setSelectionMode(ExtendedSelection);
  setEditTriggers(NoEditTriggers);
}

// The option gets the item's own visual rect, so the delegate's check image rect is measured in
// the same place the row is drawn.
bool CTXtndListCtrl::HitsCheckImage(const QModelIndex& index, QPoint point) const {
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  option.rect = visualRect(index);
  return owner_.delegate().CheckImageRect(option, index).contains(point);
}

void CTXtndListCtrl::mousePressEvent(QMouseEvent* event) {
  if (model()->rowCount() == 0) return;  // an empty list ignores clicks altogether
  QTreeView::mousePressEvent(event);
  AfterPress(*this, owner_, event);
}

void CTXtndListCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
  // The default double-click handling never runs, so the view emits no doubleClicked or activated
  // signals.
  if (model()->rowCount() == 0) return;
  OnDoubleClick(*this, owner_, event);
}

void CTXtndListCtrl::keyPressEvent(QKeyEvent* event) {
  if (!HandledKey(owner_, event)) QTreeView::keyPressEvent(event);
}

// Uniform item sizes and batched layout keep long chains quick to lay out.
CTXtndIconListCtrl::CTXtndIconListCtrl(CTXtndListView& owner, QWidget* parent) : QListView(parent), owner_(owner) {
  setObjectName(QStringLiteral("contentsIconList"));
  setSelectionMode(ExtendedSelection);
  setEditTriggers(NoEditTriggers);
  setUniformItemSizes(true);
  setLayoutMode(Batched);
  setResizeMode(Adjust);
  setMovement(Static);
}

bool CTXtndIconListCtrl::HitsCheckImage(const QModelIndex& index, QPoint point) const {
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  option.rect = visualRect(index);
  return owner_.delegate().CheckImageRect(option, index).contains(point);
}

void CTXtndIconListCtrl::mousePressEvent(QMouseEvent* event) {
  if (model()->rowCount() == 0) return;
  QListView::mousePressEvent(event);
  AfterPress(*this, owner_, event);
}

void CTXtndIconListCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
  if (model()->rowCount() == 0) return;
  OnDoubleClick(*this, owner_, event);
}

void CTXtndIconListCtrl::keyPressEvent(QKeyEvent* event) {
  if (!HandledKey(owner_, event)) QListView::keyPressEvent(event);
}

CTXtndListView::CTXtndListView(QWidget* parent)
    : QWidget(parent),
      model_(new ContentsListModel(this)),
      delegate_(new BrowserDelegate(true, this)),
      caption_(new CaptionBar(QStringLiteral("Contents List"), false, this)),
      filter_(new QLineEdit(this)),
      stack_(new QStackedWidget(this)),
      details_(new CTXtndListCtrl(*this, stack_)),
      icons_(new CTXtndIconListCtrl(*this, stack_)),
      emptyText_(new QLabel(this)) {
  setObjectName(QStringLiteral("contentsListView"));
  emptyText_->setObjectName(QStringLiteral("emptyListText"));
  emptyText_->setWordWrap(true);
  emptyText_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  emptyText_->setAttribute(Qt::WA_TransparentForMouseEvents);
  emptyText_->hide();
  details_->setModel(model_);
  details_->setItemDelegate(delegate_);
  icons_->setModel(model_);
  icons_->setItemDelegate(delegate_);
  // The icon list takes the details table's selection model, so a selection survives switching
  // view modes. Qt does not delete a replaced selection model, hence the explicit delete.
  QItemSelectionModel* oldSelection = icons_->selectionModel();
  icons_->setSelectionModel(details_->selectionModel());
  delete oldSelection;

  QHeaderView* header = details_->header();
  header->setSectionsClickable(true);
  header->setSortIndicatorShown(true);
  // Column -1 means no indicator until the first sort.
  header->setSortIndicator(-1, Qt::AscendingOrder);
  header->setStretchLastSection(false);
  // Widths in pixels, indexed by logical column.
  const int widths[] = {280, 100, 130, 110, 110};
  for (int column = 0; column < CONTENTS_COLUMN_COUNT; ++column) header->resizeSection(column, widths[column]);
  // Whether a file can be got back matters more than its dates: the column
  // stands beside the size, in view without scrolling.
  header->moveSection(COLUMN_RECOVERABILITY, COLUMN_MODIFIED);
  // sectionClicked passes the logical column, the same numbering the model sorts by.
  connect(header, &QHeaderView::sectionClicked, this, &CTXtndListView::SortByColumn);

  stack_->addWidget(details_);
  stack_->addWidget(icons_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(caption_);
  layout->addWidget(filter_);
  // The stretch factor of 1 gives the controls all the spare height below the caption and filter
  // box.
  layout->addWidget(stack_, 1);
  filter_->setPlaceholderText(QStringLiteral("Filter by name"));
  filter_->setClearButtonEnabled(true);
  connect(filter_, &QLineEdit::textChanged, model_, &ContentsListModel::SetNameFilter);
  SetViewMode(VIEW_DETAILS);
}

QAbstractItemView& CTXtndListView::activeCtrl() {
  if (viewMode_ == VIEW_DETAILS) return *details_;
  return *icons_;
}

void CTXtndListView::ShowChildren(NODE* first) {
  // The wait cursor covers filling the rows and is restored as soon as the model has the new
  // chain.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  model_->ShowChain(first);
  QApplication::restoreOverrideCursor();
}

void CTXtndListView::RefreshChecks() { model_->ChecksChanged(); }

void CTXtndListView::SetViewMode(int mode) {
  // Only the values 4 to 7 are accepted; any other value leaves the mode unchanged.
  if (mode < VIEW_LARGE_ICONS || mode > VIEW_DETAILS) return;
  viewMode_ = mode;
  if (mode == VIEW_DETAILS) {
    stack_->setCurrentWidget(details_);
    return;
  }
  // The icon list is set up again on every switch to an icon mode, since all three modes share one
  // control.
  ConfigureIconList(mode);
  stack_->setCurrentWidget(icons_);
}

// Large icons in a grid; small icons in rows; a list in columns.
void CTXtndListView::ConfigureIconList(int mode) {
  const bool large = mode == VIEW_LARGE_ICONS;
  icons_->setViewMode(large ? QListView::IconMode : QListView::ListMode);
  icons_->setIconSize(large ? QSize(32, 32) : QSize(16, 16));
  // List mode flows top to bottom and wraps into columns; large and small icons flow left to right
  // and wrap into rows.
  icons_->setFlow(mode == VIEW_LIST ? QListView::TopToBottom : QListView::LeftToRight);
  icons_->setWrapping(true);
  icons_->setResizeMode(QListView::Adjust);
  icons_->setMovement(QListView::Static);
}

// The direction turns over on a second click on the same column and on a
// click that moves to the name column; a click that moves to another column
// keeps the header's direction.
void CTXtndListView::SortByColumn(int column) {
  // An empty list ignores header clicks and keeps its last sort state.
  if (model_->rowCount() == 0 || column < 0 || column >= CONTENTS_COLUMN_COUNT) return;
  bool ascending = headerAscending_;
  // From the start state (no column, sortAscending_ false, headerAscending_ true), a first click
  // on size sorts ascending, and a first click on name sorts ascending too, as the negation of
  // false. A second click on name sorts descending. A click then moving to size keeps
  // headerAscending_, so it stays descending.
  if (column == sortColumn_ || column == COLUMN_NAME) ascending = !sortAscending_;
  model_->sort(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
  // The indicator is set here, so it always shows the direction just applied.
  details_->header()->setSortIndicator(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
  sortColumn_ = column;
  sortAscending_ = ascending;
  headerAscending_ = ascending;
}

void CTXtndListView::ToggleRow(int row) {
  NODE* node = model_->NodeAt(row);
  // Checks change only through the folder tree, which applies the check rules; without a linked
  // tree a toggle does nothing.
  if (node != nullptr && tree_ != nullptr) tree_->ListItemToggled(node);
}

void CTXtndListView::ToggleLastSelectedRow() {
  int last = -1;
  // The row taken is the highest selected row number, not the one selected most recently. The
  // shared selection model serves both controls.
  for (const QModelIndex& index : details_->selectionModel()->selectedIndexes()) last = std::max(last, index.row());
  if (last >= 0) ToggleRow(last);
}

void CTXtndListView::OpenRow(int row) {
  NODE* node = model_->NodeAt(row);
  if (node == nullptr || !node->IsFolder()) return;
  // The tree moves to the opened folder before the list shows that folder's children; without a
  // tree, the list still follows.
  if (tree_ != nullptr) tree_->OpenChild(node);
  ShowChildren(node->child);
}

void CTXtndListView::SetEmptyText(const QString& text) {
  emptyText_->setText(text);
  emptyText_->setVisible(!text.isEmpty());
  // The label covers the stack inset by 24 pixels at the sides and bottom and 48 at the top, and
  // is raised so it draws above the controls while letting clicks through.
  emptyText_->setGeometry(stack_->geometry().adjusted(24, 48, -24, -24));
  emptyText_->raise();
}

QString CTXtndListView::emptyText() const { return emptyText_->text(); }

void CTXtndListView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // A hidden label is left where it is; SetEmptyText places it again whenever it is shown.
  if (emptyText_->isVisible()) emptyText_->setGeometry(stack_->geometry().adjusted(24, 48, -24, -24));
}
