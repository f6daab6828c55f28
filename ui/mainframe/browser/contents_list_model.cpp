/*
 * Backs the contents list with a table model over one folder's chain of nodes, linked by next and
 * filtered by a case-folded name substring. ShowChain starts a new folder and clears the per-node
 * caches. FillRows rebuilds the row vector from the chain, and sort reorders it in place while
 * moving persistent indexes to follow their nodes. Intactness, read texts and unread byte counts
 * are computed on demand and cached by node address, but only while sourceReadable_ reports the
 * source readable.
 */
#include "ui/mainframe/browser/contents_list_model.h"

#include <QBrush>
#include <QColor>
#include <QGuiApplication>
#include <QPalette>
#include <algorithm>
#include <unordered_map>

#include "engine/scan/item_copy.h"
#include "engine/scan/item_stream.h"
#include "engine/session/session.h"
#include "ui/mainframe/browser/browser_icons.h"

namespace {

const QColor kEvenRowColour(232, 232, 244);
const QColor kFindCursorColour(192, 192, 192);
const QColor kDarkFindCursorColour(88, 88, 88);

// The rows' colours follow the theme: the light themes keep the list's own
// bluish even rows and grey find cursor; a dark theme (light text) takes its
// own base colours and a darker cursor, so the names stay readable.
bool DarkTheme() { return QGuiApplication::palette().color(QPalette::Base).lightness() < 128; }

QColor RowColour(int row) {
  const QPalette palette = QGuiApplication::palette();
  // Row 0 counts as even and gets the coloured row; under a dark theme the palette's alternate
  // base takes that place.
  if (DarkTheme()) return palette.color(row % 2 == 0 ? QPalette::AlternateBase : QPalette::Base);
  return row % 2 == 0 ? kEvenRowColour : QColor(Qt::white);
}

// Case-insensitive order of two names, ties broken by the code units.
bool NameLess(const std::u16string& a, const std::u16string& b) {
  // Names are compared case-folded up to the shorter length, and if those characters match, the
  // shorter name comes first. Equal-length names that still match fall back to raw code units, so
  // "ABC" sorts before "abc".
  const std::size_t length = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < length; ++i) {
    const char16_t x = QChar::toCaseFolded(a[i]);
    const char16_t y = QChar::toCaseFolded(b[i]);
    if (x != y) return x < y;
  }
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

QVariant ColumnAlignment(int column) {
  return QVariant(ContentsColumnIsText(column) ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignRight | Qt::AlignVCenter);
}

}  // namespace

ContentsListModel::ContentsListModel(QObject* parent) : QAbstractTableModel(parent) {}

void ContentsListModel::ShowChain(NODE* first) {
  first_ = first;
  sortedColumn_ = -1;  // a new folder shows its rows in chain order
  // The caches are keyed by node address and belong to the old folder, so they are dropped with
  // it.
  intactness_.clear();
  unread_.clear();
  readTexts_.clear();
  FillRows();
}

void ContentsListModel::FillRows() {
  beginResetModel();
  rows_.clear();
  // The filter and each name are both case-folded before the substring test, so "JPG" matches
  // "photo.jpg"; an empty filter keeps every node.
  const std::u16string filter = nameFilter_.toCaseFolded().toStdU16String();
  for (NODE* node = first_; node != nullptr; node = node->next) {
    if (filter.empty() || QString::fromStdU16String(node->name).toCaseFolded().toStdU16String().find(filter) !=
                              std::u16string::npos) {
      rows_.push_back(node);
    }
  }
  // This releases the capacity left from a previous, larger folder.
  rows_.shrink_to_fit();
  endResetModel();
}

void ContentsListModel::SetNameFilter(const QString& text) {
  nameFilter_ = text;
  FillRows();
  // Refilling puts the rows back in chain order, so an earlier column sort is applied again.
  if (sortedColumn_ >= 0) sort(sortedColumn_, sortedOrder_);
}

QString ItemOriginText(const NODE& node, DataIntactness intactness, const QString& readText) {
  // Any node not found by the file-system scan is described as a signature-search find, whatever
  // its state.
  if (node.carvedOrigin != ORIGIN_FILE_SYSTEM) {
    return QStringLiteral("Found by the signature search: its name and folder were not recorded");
  }
  if (node.IsLive()) return QStringLiteral("Found by the file-system scan: in use");
  QString text;
  switch (intactness) {
    case DATA_INTACT:
      text = QStringLiteral("Found by the file-system scan: deleted, its clusters are still free, "
                            "so its data is intact as far as can be told");
      break;
    case DATA_OVERWRITTEN:
      text = QStringLiteral("Found by the file-system scan: deleted, its data has since been overwritten "
                            "(partly or wholly) by another file");
      break;
    default: text = QStringLiteral("Found by the file-system scan: deleted, its data may have been overwritten since");
  }
  // The read text is appended after a semicolon only when there is one.
  return readText.isEmpty() ? text : text + QStringLiteral("; ") + readText;
}

DataIntactness ContentsListModel::Intactness(const NODE& node) const {
  // Only deleted files from the file-system scan are judged.
  if (node.IsLive() || node.IsFolder() || node.carvedOrigin != ORIGIN_FILE_SYSTEM) return DATA_NOT_JUDGED;
  const auto known = intactness_.find(&node);
  if (known != intactness_.end()) return known->second;
  // A result is not cached while the source is unreadable, so a later call can still judge the
  // node once the source can be read.
  if (!sourceReadable_ || !sourceReadable_()) return DATA_NOT_JUDGED;
  const DataIntactness judged = JudgeDataIntact(node);
  intactness_.emplace(&node, judged);
  return judged;
}


QString ContentsListModel::ReadText(const NODE& node) const {
  if (node.IsLive() || node.IsFolder() || node.carvedOrigin != ORIGIN_FILE_SYSTEM) return {};
  const auto known = readTexts_.find(&node);
  if (known != readTexts_.end()) return known->second;
  if (!sourceReadable_ || !sourceReadable_()) return {};
  const QString text = QString::fromStdString(DescribeItemRead(node));
  readTexts_.emplace(&node, text);
  return text;
}

std::uint64_t ContentsListModel::UnreadBytes(const NODE& node) const {
  if (node.IsFolder()) return 0;
  const auto known = unread_.find(&node);
  if (known != unread_.end()) return known->second;
  // A node without its own volume uses the session's volume.
  const Volume* volume = node.volume != nullptr ? node.volume : session.volume.get();
  if (volume == nullptr || !sourceReadable_ || !sourceReadable_()) return 0;
  const std::uint64_t bytes = KnownUnreadBytesOf(*volume, node);
  unread_.emplace(&node, bytes);
  return bytes;
}

QString ContentsListModel::ToolTip(const NODE& node) const {
  QString text = ItemOriginText(node, Intactness(node), ReadText(node));
  // The unread note is added only for a nonzero count.
  if (const std::uint64_t unread = UnreadBytes(node); unread != 0) {
    text += QStringLiteral("\n%1 bytes of its data could not be read or found on the drive; a saved copy holds zeros there")
                .arg(static_cast<qulonglong>(unread));
  }
  return text;
}

NODE* ContentsListModel::NodeAt(int row) const {
  // Out-of-range rows, including -1, give null, which data turns into an empty QVariant.
  return row >= 0 && static_cast<std::size_t>(row) < rows_.size() ? rows_[static_cast<std::size_t>(row)] : nullptr;
}

int ContentsListModel::RowOf(const NODE* node) const {
  // The search is linear; it gives -1 for a node that is filtered out or belongs to another
  // folder.
  const auto found = std::find(rows_.begin(), rows_.end(), node);
  return found == rows_.end() ? -1 : static_cast<int>(found - rows_.begin());
}

void ContentsListModel::SetHighlightedNode(const NODE* node) {
  highlighted_ = node;
  // The old highlighted row is not kept, so the background role is signalled for every cell.
  if (!rows_.empty()) emit dataChanged(index(0, 0), index(rowCount() - 1, CONTENTS_COLUMN_COUNT - 1), {Qt::BackgroundRole});
}

void ContentsListModel::ChecksChanged() {
  // Only column 0 carries check marks, so only that column is signalled.
  if (!rows_.empty()) emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {Qt::CheckStateRole});
}

int ContentsListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ContentsListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : CONTENTS_COLUMN_COUNT;
}

QVariant ContentsListModel::CellText(const NODE& node, int column) const {
  switch (column) {
    case COLUMN_NAME: return QString::fromUtf16(node.name.data(), static_cast<qsizetype>(node.name.size()));
    // Only the recoverability column needs intactness, so only that column triggers its judgement.
    case COLUMN_RECOVERABILITY: return QString::fromStdString(ContentsCellText(node, column, Intactness(node)));
    default: return QString::fromStdString(ContentsCellText(node, column, DATA_NOT_JUDGED));
  }
}

QVariant ContentsListModel::data(const QModelIndex& index, int role) const {
  const NODE* node = index.isValid() ? NodeAt(index.row()) : nullptr;
  if (node == nullptr || index.column() < 0 || index.column() >= CONTENTS_COLUMN_COUNT) return {};
  const bool nameColumn = index.column() == COLUMN_NAME;
  switch (role) {
    case Qt::DisplayRole: return CellText(*node, index.column());
    case Qt::ToolTipRole: return ToolTip(*node);
    case Qt::DecorationRole: return nameColumn ? QVariant(ItemIcon(ItemIconIndex(*node))) : QVariant();
    case Qt::CheckStateRole: return nameColumn ? QVariant(node->checked != 0 ? Qt::Checked : Qt::Unchecked) : QVariant();
    case Qt::TextAlignmentRole: return ColumnAlignment(index.column());
    case Qt::BackgroundRole:
      // The find cursor's node overrides the alternating row colour.
      if (node == highlighted_) return QBrush(DarkTheme() ? kDarkFindCursorColour : kFindCursorColour);
      return QBrush(RowColour(index.row()));
    default: return {};
  }
}

QVariant ContentsListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal) return {};
  if (role == Qt::TextAlignmentRole) return ColumnAlignment(section);
  if (role != Qt::DisplayRole) return {};
  return section >= 0 && section < CONTENTS_COLUMN_COUNT ? QString::fromLatin1(kContentsColumnTitles[section]) : QVariant();
}

Qt::ItemFlags ContentsListModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  // Not user-checkable: the list control applies the check rules itself.
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

void ContentsListModel::sort(int column, Qt::SortOrder order) {
  if (column < 0 || column >= CONTENTS_COLUMN_COUNT) return;
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  // Before the rows move, persistent indexes such as the view's current and selected rows are
  // translated to their nodes. Afterwards they are mapped to the rows those nodes now occupy, and
  // a node no longer present gets an invalid index.
  const QModelIndexList persistent = persistentIndexList();
  std::vector<NODE*> persistentNodes;
  persistentNodes.reserve(static_cast<std::size_t>(persistent.size()));
  for (const QModelIndex& index : persistent) persistentNodes.push_back(NodeAt(index.row()));

  // Sorting by recoverability goes through the cached Intactness, so unjudged nodes may be judged
  // during the sort.
  SortContentsRows(rows_, column, order == Qt::AscendingOrder, NameLess,
                   [this](const NODE& node) { return Intactness(node); });

  if (!persistent.isEmpty()) {
    std::unordered_map<const NODE*, int> newRows;
    for (std::size_t row = 0; row < rows_.size(); ++row) newRows.emplace(rows_[row], static_cast<int>(row));
    QModelIndexList moved;
    moved.reserve(persistent.size());
    for (qsizetype i = 0; i < persistent.size(); ++i) {
      const auto found = newRows.find(persistentNodes[static_cast<std::size_t>(i)]);
      moved.push_back(found == newRows.end() ? QModelIndex() : index(found->second, persistent[i].column()));
    }
    changePersistentIndexList(persistent, moved);
  }
  // The column and order are kept so SetNameFilter can sort the refilled rows the same way.
  sortedColumn_ = column;
  sortedOrder_ = order;
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
