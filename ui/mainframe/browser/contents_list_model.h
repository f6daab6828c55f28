#pragma once
// The contents list's model: one row per NODE of one sibling chain (the
// children of the current folder), four columns. The rows are pointers into
// the item tree; nothing of the tree is copied.
#include <QAbstractTableModel>
#include <vector>

#include "engine/volume/node.h"

enum ContentsColumn : int {
  COLUMN_NAME = 0,
  COLUMN_SIZE = 1,
  COLUMN_MODIFIED = 2,  // the NODE's accessDate
  COLUMN_CREATED = 3,
  CONTENTS_COLUMN_COUNT = 4,
};

// "%02d-%02d-%d" month-day-year of an MS-DOS date; empty for 0 or a date
// without a valid month and day.
QString DosDateText(std::uint16_t date);
// Where an item was found and whether it is deleted, for its tooltip.
QString ItemOriginText(const NODE& node);

class ContentsListModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit ContentsListModel(QObject* parent = nullptr);

  // Shows first and every NODE after it on its chain, in chain order.
  void ShowChain(NODE* first);
  void Clear() { ShowChain(nullptr); }
  // Shows only the rows whose name holds text (any case); empty shows all.
  void SetNameFilter(const QString& text);
  const QString& nameFilter() const { return nameFilter_; }
  NODE* NodeAt(int row) const;
  // The row showing node; -1 if none.
  int RowOf(const NODE* node) const;
  // The NODE drawn in grey (the find cursor); null for none.
  void SetHighlightedNode(const NODE* node);
  // The checked bytes of the shown rows may have changed.
  void ChecksChanged();

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  // Names by text ignoring case, sizes as unsigned 64-bit numbers, dates as
  // dates; equal keys keep their order.
  void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

 private:
  QVariant CellText(const NODE& node, int column) const;

  std::vector<NODE*> rows_;
  NODE* first_ = nullptr;  // the chain shown, before the name filter
  QString nameFilter_;
  const NODE* highlighted_ = nullptr;
};
