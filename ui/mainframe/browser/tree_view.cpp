/*
 * Drives the folder tree. It turns clicks and keys into check toggles and folder changes, and
 * keeps the current folder item whose children the linked list pane shows, plus at most one bold
 * item. Each toggle runs the check rules on the folder table, then ChecksChanged repaints both
 * panes before updateTotals(2) is emitted. Rebuild must follow every change of session.itemRoot.
 * Selecting and expanding climb the folder table through Depth so that very deep chains are never
 * fully unfolded.
 */
#include "ui/mainframe/browser/tree_view.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "engine/session/session.h"
#include "ui/mainframe/browser/browser_delegate.h"
#include "frontend/browser_totals.h"
#include "ui/mainframe/browser/caption_bar.h"
#include "frontend/check_logic.h"
#include "ui/mainframe/browser/list_view.h"

CTXtndTreeCtrl::CTXtndTreeCtrl(QWidget* parent)
    : QTreeView(parent), model_(new FolderTreeModel(this)), delegate_(new BrowserDelegate(false, this)) {
  setObjectName(QStringLiteral("folderTree"));
  setModel(model_);
  setItemDelegate(delegate_);
  header()->hide();
  setRootIsDecorated(true);
  setUniformRowHeights(true);
  setEditTriggers(NoEditTriggers);
  setSelectionMode(SingleSelection);
}

Qt::CheckState CTXtndTreeCtrl::RootCheckState() const {
  // An empty table shows the root as unchecked.
  if (table().Empty()) return Qt::Unchecked;
  switch (table().Image(ROOT_ITEM)) {
    case CHECK_CHECKED: return Qt::Checked;
    case CHECK_PARTLY: return Qt::PartiallyChecked;
    default: return Qt::Unchecked;
  }
}

bool CTXtndTreeCtrl::HitsCheckImage(const QModelIndex& index, QPoint point) const {
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  option.rect = visualRect(index);
  return delegate_->CheckImageRect(option, index).contains(point);
}

void CTXtndTreeCtrl::Rebuild() {
  // The rows may still point into a tree that has just been freed.
  if (list_ != nullptr) list_->ShowChildren(nullptr);
  model_->Rebuild(session.itemRoot);
  // Item numbers from the previous table mean nothing after the rebuild, so the current and bold
  // items are dropped.
  currentFolderItem_ = NO_FOLDER_ITEM;
  boldItem_ = NO_FOLDER_ITEM;
  if (session.itemRoot == nullptr) {
    emit updateTotals(1);
    return;
  }
  // The root starts expanded and current, with its children in the list.
  expand(model_->IndexOf(ROOT_ITEM));
  currentFolderItem_ = ROOT_ITEM;
  if (list_ != nullptr) list_->ShowChildren(session.itemRoot->child);
  SelectItem(ROOT_ITEM);
  emit updateTotals(1);
  // A loaded scan may already carry checks; the save dialog needs their size.
  RecomputeSelectionTotals(session.itemRoot);
  if (session.itemRoot->checked != 0) emit updateTotals(2);
}

void CTXtndTreeCtrl::Clear() {
  // Unlike Rebuild, this empties the model before the list, resets the selection totals and emits
  // no signals.
  model_->Rebuild(nullptr);
  selectionTotals = {};
  currentFolderItem_ = NO_FOLDER_ITEM;
  boldItem_ = NO_FOLDER_ITEM;
  if (list_ != nullptr) list_->ShowChildren(nullptr);
}

void CTXtndTreeCtrl::mousePressEvent(QMouseEvent* event) {
  const QPoint point = event->position().toPoint();
  const QModelIndex index = indexAt(point);
  const std::uint32_t item = model_->ItemOf(index);
  if (item == NO_FOLDER_ITEM) return;  // a click on no item is ignored
  // Left of the item lie its expand button and the tree lines.
  if (event->button() == Qt::LeftButton && visualRect(index).contains(point)) {
    // A press on the check image toggles the item, which also shows it in the list; a press
    // elsewhere on the item only shows it. The default handling runs afterwards in both cases and
    // moves the selection.
    if (HitsCheckImage(index, point)) {
      ToggleItem(item);
    } else {
      ShowFolder(item);
    }
  }
  QTreeView::mousePressEvent(event);
}

void CTXtndTreeCtrl::keyPressEvent(QKeyEvent* event) {
  const std::uint32_t caret = model_->ItemOf(currentIndex());
  const int key = event->key();
  // Space toggles the caret item and Return or Enter shows it; neither key reaches the default
  // handling.
  if (caret != NO_FOLDER_ITEM && key == Qt::Key_Space) {
    ToggleItem(caret);
    return;
  }
  if (caret != NO_FOLDER_ITEM && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
    ShowFolder(caret);
    return;
  }
  if (key == Qt::Key_Asterisk) return;  // unfolding a whole subtree has no depth limit
  QTreeView::keyPressEvent(event);
}

void CTXtndTreeCtrl::ToggleItem(std::uint32_t item) {
  // The folder the user toggled becomes the one whose children the list shows.
  CheckTreeItem(model_->table(), item);
  ChecksChanged();
  ShowFolder(item);
  emit updateTotals(2);
}

void CTXtndTreeCtrl::ListItemToggled(NODE* node) {
  // Without a current folder, a list toggle does nothing; the rules are given the folder whose
  // children the list shows.
  if (currentFolderItem_ == NO_FOLDER_ITEM) return;
  CheckListItem(model_->table(), currentFolderItem_, node);
  ChecksChanged();
  emit updateTotals(2);
}

void CTXtndTreeCtrl::ChecksChanged() {
  model_->ItemStatesChanged();
  if (list_ != nullptr) list_->RefreshChecks();
}

void CTXtndTreeCtrl::ShowFolder(std::uint32_t item) {
  // Only the current folder and the list change; the tree's selection is left to the caller, as
  // GotoParent does after calling this.
  currentFolderItem_ = item;
  if (list_ != nullptr) list_->ShowChildren(table().Node(item)->child);
}

namespace {

// The tree view lays out expanded items recursively, so a chain of expanded
// folders as deep as a damaged or crafted tree can make would exhaust the
// stack. Deeper than this, folders are selected without being unfolded.
constexpr std::uint32_t MAX_EXPANDED_DEPTH = 2048;

std::uint32_t Depth(const FolderTable& table, std::uint32_t item) {
  std::uint32_t depth = 0;
  // The root counts as depth 0 and its children as 1; each call walks the whole way to the root.
  for (; table.Parent(item) != NO_FOLDER_ITEM; item = table.Parent(item)) ++depth;
  return depth;
}

}  // namespace

void CTXtndTreeCtrl::SelectItem(std::uint32_t item) {
  const QModelIndex index = model_->IndexOf(item);
  // Scrolling to an item, which a new current item does by itself, unfolds
  // all its ancestors.
  const bool unfold = Depth(table(), item) <= MAX_EXPANDED_DEPTH;
  // Turning off auto-scroll keeps setCurrentIndex from scrolling to, and so unfolding, an item
  // deeper than the limit; auto-scroll is always turned back on right after. An item at depth 3000
  // is selected but stays folded away.
  setAutoScroll(unfold);
  selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
  setAutoScroll(true);
  if (unfold) scrollTo(index);
}

void CTXtndTreeCtrl::ExpandWithAncestors(std::uint32_t item) {
  // An item deeper than the limit is first replaced by its ancestor at exactly depth 2048; an item
  // at depth 2050 climbs two parents. That ancestor and every one above it are then expanded.
  for (std::uint32_t depth = Depth(table(), item); depth > MAX_EXPANDED_DEPTH; --depth) item = table().Parent(item);
  for (; item != NO_FOLDER_ITEM; item = table().Parent(item)) expand(model_->IndexOf(item));
}

void CTXtndTreeCtrl::OpenChild(const NODE* node) {
  if (currentFolderItem_ == NO_FOLDER_ITEM) return;
  // The current folder is selected first so the tree matches the list. If the NODE has no child
  // item under it, the current folder stays as it is.
  SelectItem(currentFolderItem_);
  const std::uint32_t child = table().FindChildItem(currentFolderItem_, node);
  if (child == NO_FOLDER_ITEM) return;
  currentFolderItem_ = child;
  ExpandWithAncestors(child);
  SelectItem(child);
}

void CTXtndTreeCtrl::SelectNode(const NODE* node) {
  // A null NODE, or one the table has no item for, leaves the selection, bold mark and current
  // folder unchanged.
  const std::uint32_t item = node != nullptr ? table().FindItem(node) : NO_FOLDER_ITEM;
  if (item == NO_FOLDER_ITEM) return;
  ExpandWithAncestors(item);
  SelectItem(item);
  // Only one item is bold at a time; the previous mark is cleared before the new one is set.
  if (boldItem_ != NO_FOLDER_ITEM) model_->table().SetBold(boldItem_, false);
  model_->table().SetBold(item, true);
  boldItem_ = item;
  currentFolderItem_ = item;
  model_->ItemStatesChanged();
}

void CTXtndTreeCtrl::ClearBold() {
  if (boldItem_ == NO_FOLDER_ITEM) return;
  model_->table().SetBold(boldItem_, false);
  boldItem_ = NO_FOLDER_ITEM;
  model_->ItemStatesChanged();
}

void CTXtndTreeCtrl::GotoParent() {
  if (currentFolderItem_ == NO_FOLDER_ITEM) return;
  // The root has no parent, so going up stops there.
  const std::uint32_t parent = table().Parent(currentFolderItem_);
  if (parent == NO_FOLDER_ITEM) return;
  ShowFolder(parent);
  SelectItem(parent);
}

CTXtndTreeView::CTXtndTreeView(QWidget* parent)
    : QWidget(parent),
      caption_(new CaptionBar(QStringLiteral("Folder List"), true, this)),
      tree_(new CTXtndTreeCtrl(this)) {
  setObjectName(QStringLiteral("folderTreeView"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(caption_);
  layout->addWidget(tree_, 1);
  // A close request from the caption bar is forwarded as this pane's hideRequested signal.
  connect(caption_, &CaptionBar::closeRequested, this, &CTXtndTreeView::hideRequested);
}
