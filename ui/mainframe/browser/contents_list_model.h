#pragma once
// The contents list's model: one row per NODE of one sibling chain (the
// children of the current folder), four columns. The rows are pointers into
// the item tree; nothing of the tree is copied. The last column tells whether
// a file's data can be got back whole, from the data-intact judgement.
#include <QAbstractTableModel>
#include <functional>
#include <unordered_map>
#include <vector>

#include "engine/session/session.h"
#include "frontend/contents_columns.h"
#include "engine/volume/node.h"

// Where an item was found, whether it is deleted and, for a deleted file
// whose clusters were judged, whether its data is still intact, and how its
// data is read where its file system has more than one way: its tooltip.
QString ItemOriginText(const NODE& node, DataIntactness intactness = DATA_NOT_JUDGED, const QString& readText = {});

class ContentsListModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit ContentsListModel(QObject* parent = nullptr);

  // Shows first and every NODE after it on its chain, in chain order.
  void ShowChain(NODE* first);
  void Clear() { ShowChain(nullptr); }
  // Shows only the rows whose name holds text (any case); empty shows all.
  // A sort made since the chain was shown is applied to the new rows.
  void SetNameFilter(const QString& text);
  const QString& nameFilter() const { return nameFilter_; }
  NODE* NodeAt(int row) const;
  // The row showing node; -1 if none.
  int RowOf(const NODE* node) const;
  // The NODE drawn in grey (the find cursor); null for none.
  void SetHighlightedNode(const NODE* node);
  // The checked bytes of the shown rows may have changed.
  void ChecksChanged();
  // Whether the source may be read now to judge a deleted file's data (no
  // operation runs). Without it the tooltips judge nothing.
  void SetSourceReadable(std::function<bool()> readable) { sourceReadable_ = std::move(readable); }
  // The judgement of node's data (a row of the shown chain), made once per
  // shown chain and only while the source may be read.
  DataIntactness Intactness(const NODE& node) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  // Names by text ignoring case, sizes as unsigned 64-bit numbers, dates as
  // dates, recoverability from intact to not judged (folders last); equal
  // keys keep their order.
  void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

 private:
  QVariant CellText(const NODE& node, int column) const;
  void FillRows();
  // Bytes of the row's file its source is known to lack (an image's holes, pieces no record holds any more).
  std::uint64_t UnreadBytes(const NODE& node) const;
  QString ToolTip(const NODE& node) const;
  QString ReadText(const NODE& node) const;

  std::vector<NODE*> rows_;
  NODE* first_ = nullptr;  // the chain shown, before the name filter
  QString nameFilter_;
  const NODE* highlighted_ = nullptr;
  // The sort applied since the chain was shown; -1 for none.
  int sortedColumn_ = -1;
  Qt::SortOrder sortedOrder_ = Qt::AscendingOrder;
  std::function<bool()> sourceReadable_;
  // Judgements of the rows' data, made once per shown chain.
  mutable std::unordered_map<const NODE*, DataIntactness> intactness_;
  mutable std::unordered_map<const NODE*, std::uint64_t> unread_;
  mutable std::unordered_map<const NODE*, QString> readTexts_;
};
