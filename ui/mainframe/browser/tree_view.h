#pragma once
// The folder tree pane: CTXtndTreeView (caption bar "Folder List" over the
// control) and CTXtndTreeCtrl, the tree of every folder under "Root".
#include <QTreeView>
#include <QWidget>

#include "ui/mainframe/browser/folder_tree_model.h"

class BrowserDelegate;
class CaptionBar;
class CTXtndListView;

class CTXtndTreeCtrl : public QTreeView {
  Q_OBJECT
 public:
  explicit CTXtndTreeCtrl(QWidget* parent = nullptr);

  void SetListView(CTXtndListView* list) { list_ = list; }
  FolderTreeModel& folderModel() { return *model_; }
  const FolderTable& table() const { return model_->table(); }
  std::uint32_t currentFolderItem() const { return currentFolderItem_; }
  bool HasItems() const { return !table().Empty(); }
  Qt::CheckState RootCheckState() const;
  // Whether a point of the viewport lies on index's check image.
  bool HitsCheckImage(const QModelIndex& index, QPoint point) const;

  // WM_TREE_REBUILD: shows the item tree of session.itemRoot.
  void Rebuild();
  // Empties both panes (a scan is about to replace the tree).
  void Clear();
  // WM_TREE_OPEN_CHILD: the child folder node of the current folder becomes current.
  void OpenChild(const NODE* node);
  // The user toggled node in the list, which shows the current folder.
  void ListItemToggled(NODE* node);
  // WM_TREE_SELECT_NODE: selects the item of a folder node, shown bold.
  void SelectNode(const NODE* node);
  // Removes the bold style of the folder SelectNode marked; none: no change.
  void ClearBold();
  bool HasBoldItem() const { return boldItem_ != NO_FOLDER_ITEM; }
  // Goto Parent Folder.
  void GotoParent();

 signals:
  // WM_UPDATE_TOTALS: 1 the tree totals changed, 2 the selection totals.
  void updateTotals(int pane);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void ToggleItem(std::uint32_t item);
  void ShowFolder(std::uint32_t item);
  void SelectItem(std::uint32_t item);
  void ExpandWithAncestors(std::uint32_t item);
  void ChecksChanged();

  FolderTreeModel* model_;
  BrowserDelegate* delegate_;
  CTXtndListView* list_ = nullptr;
  std::uint32_t currentFolderItem_ = NO_FOLDER_ITEM;
  std::uint32_t boldItem_ = NO_FOLDER_ITEM;
};

class CTXtndTreeView : public QWidget {
  Q_OBJECT
 public:
  explicit CTXtndTreeView(QWidget* parent = nullptr);
  CTXtndTreeCtrl& treeCtrl() { return *tree_; }
  CaptionBar& captionBar() { return *caption_; }

 signals:
  // The caption bar's command 101: hide the folder tree column.
  void hideRequested();

 private:
  CaptionBar* caption_;
  CTXtndTreeCtrl* tree_;
};
