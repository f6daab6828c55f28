/*
 * Presents the folder table as a Qt item model in which each index carries its folder-table item
 * number as its internal id. The only top-level row is the root item, and every other item's row
 * and parent come from the table. Rebuild resets the model around rebuilding the table. data reads
 * the name and icon from the item's NODE and the check image and bold mark from the table.
 * ItemStatesChanged repaints the check and font roles after the table's states change.
 */
#include "ui/mainframe/browser/folder_tree_model.h"

#include <QFont>

#include "ui/mainframe/browser/browser_icons.h"

FolderTreeModel::FolderTreeModel(QObject* parent) : QAbstractItemModel(parent) {}

void FolderTreeModel::Rebuild(NODE* root) {
  beginResetModel();
  table_.Rebuild(root);
  endResetModel();
}

// An item past the table's size gives an invalid index; otherwise the row comes from the table and
// the id is the item itself.
QModelIndex FolderTreeModel::IndexOf(std::uint32_t item) const {
  if (item >= table_.Size()) return {};
  return createIndex(static_cast<int>(table_.Row(item)), 0, static_cast<quintptr>(item));
}

std::uint32_t FolderTreeModel::ItemOf(const QModelIndex& index) const {
  // The id read back is the item number that index and IndexOf stored with createIndex; indexes of
  // another model never count as items here.
  if (!index.isValid() || index.model() != this) return NO_FOLDER_ITEM;
  return static_cast<std::uint32_t>(index.internalId());
}

// One notice per run of sibling items, so every view repaints whatever it
// shows of them.
void FolderTreeModel::ItemStatesChanged() {
  // The root has no siblings, so it gets a notice of its own. Each item with children then gets
  // one range from its first child to its last, all under one parent as dataChanged requires; an
  // item with 3 children sends Child(item, 0) to Child(item, 2).
  if (table_.Empty()) return;
  const QList<int> roles{Qt::CheckStateRole, Qt::FontRole};
  emit dataChanged(IndexOf(ROOT_ITEM), IndexOf(ROOT_ITEM), roles);
  for (std::uint32_t item = 0; item < table_.Size(); ++item) {
    const std::uint32_t count = table_.ChildCount(item);
    if (count > 0) emit dataChanged(IndexOf(table_.Child(item, 0)), IndexOf(table_.Child(item, count - 1)), roles);
  }
}

QModelIndex FolderTreeModel::index(int row, int column, const QModelIndex& parent) const {
  if (row < 0 || column != 0) return {};
  // The top level holds exactly one row, the root, and none while the table is empty.
  if (!parent.isValid()) return row == 0 && !table_.Empty() ? createIndex(0, 0, quintptr{ROOT_ITEM}) : QModelIndex();
  const std::uint32_t item = ItemOf(parent);
  // A row beyond the parent's child count, or a parent from elsewhere, gives an invalid index.
  if (item == NO_FOLDER_ITEM || static_cast<std::uint32_t>(row) >= table_.ChildCount(item)) return {};
  return createIndex(row, 0, static_cast<quintptr>(table_.Child(item, static_cast<std::uint32_t>(row))));
}

QModelIndex FolderTreeModel::parent(const QModelIndex& child) const {
  const std::uint32_t item = ItemOf(child);
  if (item == NO_FOLDER_ITEM || item >= table_.Size()) return {};
  return IndexOf(table_.Parent(item));
}

int FolderTreeModel::rowCount(const QModelIndex& parent) const {
  if (!parent.isValid()) return table_.Empty() ? 0 : 1;
  // Only column 0 has children.
  if (parent.column() != 0) return 0;
  const std::uint32_t item = ItemOf(parent);
  return item == NO_FOLDER_ITEM ? 0 : static_cast<int>(table_.ChildCount(item));
}

int FolderTreeModel::columnCount(const QModelIndex&) const { return 1; }

QVariant FolderTreeModel::data(const QModelIndex& index, int role) const {
  const std::uint32_t item = ItemOf(index);
  if (item == NO_FOLDER_ITEM) return {};
  const NODE* node = table_.Node(item);
  switch (role) {
    case Qt::DisplayRole:
      // The root is always labelled "Root"; every other folder shows its NODE's UTF-16 name.
      return item == ROOT_ITEM ? QStringLiteral("Root")
                               : QString::fromUtf16(node->name.data(), static_cast<qsizetype>(node->name.size()));
    case Qt::DecorationRole:
      return FolderTreeIcon(item == ROOT_ITEM || node->IsLive());
    case Qt::CheckStateRole:
      // Any image other than checked or partly checked shows as unchecked.
      switch (table_.Image(item)) {
        case CHECK_CHECKED: return Qt::Checked;
        case CHECK_PARTLY: return Qt::PartiallyChecked;
        default: return Qt::Unchecked;
      }
    case Qt::FontRole:
      // Only the bold-marked item gets a font; the others return nothing and keep the view's font.
      if (table_.Bold(item)) {
        QFont bold;
        bold.setBold(true);
        return bold;
      }
      return {};
    default:
      return {};
  }
}

Qt::ItemFlags FolderTreeModel::flags(const QModelIndex& index) const {
  if (ItemOf(index) == NO_FOLDER_ITEM) return Qt::NoItemFlags;
  // Not user-checkable: the tree control applies the check rules itself.
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}
