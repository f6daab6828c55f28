#pragma once
// The folder tree's model: "Root" over the item tree's root and every folder
// below it, read straight from the NODE tree through the folder table. Files
// have no items here.
#include <QAbstractItemModel>

#include "frontend/folder_table.h"

class FolderTreeModel : public QAbstractItemModel {
  Q_OBJECT
 public:
  explicit FolderTreeModel(QObject* parent = nullptr);

  // Shows the tree below root (null: nothing) and counts the tree totals.
  void Rebuild(NODE* root);
  FolderTable& table() { return table_; }
  const FolderTable& table() const { return table_; }
  QModelIndex IndexOf(std::uint32_t item) const;
  // NO_FOLDER_ITEM for an invalid index.
  std::uint32_t ItemOf(const QModelIndex& index) const;
  // Check images or bold marks changed somewhere in the table.
  void ItemStatesChanged();

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  FolderTable table_;
};
