/*
 * Checks the two browser models under Qt's model tester and against small fixed trees. The folder
 * tree lists only folders and shows check states, including partial ones. The contents list shows
 * a chain's name, size and dates, with row colours and icons, and sorts by column while a
 * selection follows its row. Dates are built here, so the text of each cell can be predicted.
 */
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QBrush>
#include <QDateTime>
#include <QItemSelectionModel>

#include "engine/scan/file_time.h"
#include "tests/ui/browser/browser_tree_builder.h"
#include "ui/mainframe/browser/browser_icons.h"
#include "frontend/check_logic.h"
#include "ui/mainframe/browser/contents_list_model.h"
#include "ui/mainframe/browser/folder_tree_model.h"

namespace {

// Packs a date in the DOS layout: the year offset from 1980 from bit 9 up, the month in bits 5 to
// 8 and the day in bits 0 to 4; for example, 1999-12-31 gives (19<<9)|(12<<5)|31 = 10143.
constexpr std::uint16_t DosDate(int year, int month, int day) {
  return static_cast<std::uint16_t>(((year - 1980) << 9) | (month << 5) | day);
}

QString Text(const QAbstractItemModel& model, int row, int column) {
  return model.data(model.index(row, column)).toString();
}

// The tester watches from before the first Rebuild, so it checks filling, emptying with a null
// root, refilling and the later check change.
TEST(FolderTreeModelTest, PassesTheModelTesterThroughRebuildsAndCheckChanges) {
  TreeOwner tree;
  NODE* a = tree.Folder(tree.Root(), "A", NODE_FOLDER | NODE_LIVE);
  NODE* b = tree.Folder(a, "B");
  tree.File(b, "f");
  tree.Folder(a, "C");
  tree.Folder(tree.Root(), "D");
  FolderTreeModel model;
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  model.Rebuild(tree.Root());
  model.Rebuild(nullptr);
  EXPECT_EQ(model.rowCount(), 0);
  model.Rebuild(tree.Root());

  // The model's single top row is the tree's root, shown as Root rather than by its node name.
  const QModelIndex root = model.index(0, 0);
  EXPECT_EQ(model.data(root).toString(), "Root");
  ASSERT_EQ(model.rowCount(root), 2);
  const QModelIndex aIndex = model.index(0, 0, root);
  EXPECT_EQ(model.data(aIndex).toString(), "A");
  EXPECT_EQ(model.data(model.index(1, 0, root)).toString(), "D");
  ASSERT_EQ(model.rowCount(aIndex), 2) << "files have no items";
  EXPECT_EQ(model.data(model.index(1, 0, aIndex)).toString(), "C");
  EXPECT_EQ(model.parent(model.index(1, 0, aIndex)), aIndex);

  // Checking B through the shared table also checks its file. A becomes partly checked because C
  // stays unchecked, and D, which is outside A, stays unchecked.
  CheckTreeItem(model.table(), model.ItemOf(model.index(0, 0, aIndex)));
  model.ItemStatesChanged();
  EXPECT_EQ(model.data(model.index(0, 0, aIndex), Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Checked);
  EXPECT_EQ(model.data(aIndex, Qt::CheckStateRole).value<Qt::CheckState>(), Qt::PartiallyChecked);
  EXPECT_EQ(model.data(model.index(1, 0, root), Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Unchecked);
}

TEST(ContentsListModelTest, ShowsTheFourColumnsOfAChain) {
  TreeOwner tree;
  NODE* folder = tree.Folder(tree.Root(), "sub");
  NODE* file = tree.File(tree.Root(), "photo.jpg", 5000000000ULL, NODE_LIVE);
  // An access date is set so the test can tell that the Modification Date column does not show it.
  file->accessDate = DosDate(2023, 1, 1);
  // The last argument counts hundredths of a second: 815 is 8.15 s, which the cell shows as
  // 14:30:08.
  file->modified = FileTimeFromUtc(2011, 5, 5, 14, 30, 815);
  file->creationDate = DosDate(1999, 12, 31);
  file->checked = 1;
  ContentsListModel model;
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  model.ShowChain(tree.Root()->child);
  ASSERT_EQ(model.rowCount(), 2);
  EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "File Name");
  EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "Size In Bytes");
  EXPECT_EQ(model.headerData(2, Qt::Horizontal).toString(), "Modification Date");
  EXPECT_EQ(model.headerData(3, Qt::Horizontal).toString(), "Creation Date");
  EXPECT_EQ(Text(model, 0, 0), "sub");
  EXPECT_EQ(Text(model, 0, 2), "") << "a date of 0 leaves the cell empty";
  // Five billion needs more than 32 bits and still prints in full.
  EXPECT_EQ(Text(model, 1, 1), "5000000000");
  // The modification time with its time of day, in this machine's zone; not the access date.
  const QDateTime modified(QDate(2011, 5, 5), QTime(14, 30, 8), Qt::UTC);
  EXPECT_EQ(Text(model, 1, 2), modified.toLocalTime().toString("MM-dd-yyyy HH:mm:ss"));
  EXPECT_EQ(Text(model, 1, 3), "12-31-1999");
  EXPECT_EQ(model.data(model.index(1, 0), Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Checked);
  EXPECT_EQ(model.data(model.index(0, 0), Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Unchecked);
  EXPECT_FALSE(model.data(model.index(1, 1), Qt::CheckStateRole).isValid()) << "only the name carries the check";
  EXPECT_EQ(model.NodeAt(0), folder);
  EXPECT_EQ(model.RowOf(file), 1);
  model.Clear();
  EXPECT_EQ(model.rowCount(), 0);
}

// DosDateText gives MM-dd-yyyy and returns empty text when the month is outside 1 to 12 or the day
// is 0; an all-zero date fails because its month is 0.
TEST(ContentsListModelTest, DatesWithoutAValidMonthOrDayShowNothing) {
  EXPECT_EQ(DosDateText(DosDate(2011, 5, 5)), "05-05-2011");
  EXPECT_EQ(DosDateText(DosDate(1980, 1, 1)), "01-01-1980");
  // 2107 is 1980 plus 127, the largest year the seven year bits can hold.
  EXPECT_EQ(DosDateText(DosDate(2107, 12, 31)), "12-31-2107");
  EXPECT_EQ(DosDateText(0), "");
  EXPECT_EQ(DosDateText(DosDate(2000, 13, 1)), "");
  EXPECT_EQ(DosDateText(DosDate(2000, 0, 1)), "");
  EXPECT_EQ(DosDateText(DosDate(2000, 1, 0)), "");
}

TEST(ContentsListModelTest, RowColoursAndIconIndexes) {
  TreeOwner tree;
  NODE* first = tree.Folder(tree.Root(), "a", NODE_FOLDER | NODE_LIVE);
  NODE* second = tree.File(tree.Root(), "b", 1, NODE_LIVE);
  NODE* third = tree.Folder(tree.Root(), "c");
  NODE* fourth = tree.File(tree.Root(), "d");
  ContentsListModel model;
  model.ShowChain(tree.Root()->child);
  auto colour = [&](int row, int column) {
    return model.data(model.index(row, column), Qt::BackgroundRole).value<QBrush>().color();
  };
  // Row 0, the live folder a, is tinted in every column, while row 1, the live file b, stays
  // white.
  EXPECT_EQ(colour(0, 0), QColor(232, 232, 244));
  EXPECT_EQ(colour(0, 3), QColor(232, 232, 244));
  EXPECT_EQ(colour(1, 1), QColor(Qt::white));
  model.SetHighlightedNode(third);
  EXPECT_EQ(colour(2, 2), QColor(192, 192, 192));
  EXPECT_EQ(colour(1, 1), QColor(Qt::white));
  // Icon indexes follow kind and liveness: a live folder is 0, a live file 1, a folder without
  // NODE_LIVE 2 and a file without it 3.
  EXPECT_EQ(ItemIconIndex(*first), 0);
  EXPECT_EQ(ItemIconIndex(*second), 1);
  EXPECT_EQ(ItemIconIndex(*third), 2);
  EXPECT_EQ(ItemIconIndex(*fourth), 3);
  for (int index = 0; index < 4; ++index) EXPECT_FALSE(ItemIcon(index).isNull()) << index;
  EXPECT_FALSE(FolderTreeIcon(false).pixmap(16, 16, QIcon::Selected).isNull());
}

struct SortCase {
  int column;
  Qt::SortOrder order;
  const char* names;  // expected order of the names
};

TEST(ContentsListModelTest, SortsSizesAsUnsigned64BitAndDatesAsDates) {
  TreeOwner tree;
  auto add = [&](const char* name, std::uint64_t size, std::int64_t modified, std::uint16_t created) {
    NODE* node = tree.File(tree.Root(), name, size);
    node->modified = modified;
    node->creationDate = created;
  };
  // "A" was modified later in the day than "b" but the day before; "c" half a
  // second after "b": whole times order, not days or times of day.
  add("b", 3000000000ULL, FileTimeFromUtc(2000, 1, 1, 8, 0, 0), DosDate(2001, 2, 1));
  add("A", 100, FileTimeFromUtc(1999, 12, 31, 23, 59, 0), 0);
  // 0x100000001 is 2^32 + 1. Cut to 32 bits it would be 1 and sort first, and b's 3000000000 would
  // turn negative as a signed 32-bit value.
  add("c", 0x100000001ULL, FileTimeFromUtc(2000, 1, 1, 8, 0, 50), DosDate(2001, 1, 31));
  add("d", 2000000000, 0, DosDate(2001, 1, 31));
  ContentsListModel model;
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  model.ShowChain(tree.Root()->child);
  QItemSelectionModel selection(&model);
  selection.select(model.index(0, 0), QItemSelectionModel::Select);  // "b"

  // The cases run in order on the same model, so each sort starts from the previous result. For
  // the created column, c and d share a date and keep the c-before-d order that the
  // modified-descending sort left.
  const SortCase cases[] = {
      {COLUMN_NAME, Qt::AscendingOrder, "Abcd"},
      {COLUMN_NAME, Qt::DescendingOrder, "dcbA"},
      {COLUMN_SIZE, Qt::AscendingOrder, "Adbc"},
      {COLUMN_SIZE, Qt::DescendingOrder, "cbdA"},
      {COLUMN_MODIFIED, Qt::AscendingOrder, "dAbc"},
      {COLUMN_MODIFIED, Qt::DescendingOrder, "cbAd"},
      {COLUMN_CREATED, Qt::AscendingOrder, "Acdb"} /* equal dates keep the order they had */,
      {COLUMN_CREATED, Qt::DescendingOrder, "bcdA"},
  };
  for (const SortCase& c : cases) {
    model.sort(c.column, c.order);
    QString names;
    for (int row = 0; row < model.rowCount(); ++row) names += Text(model, row, 0);
    EXPECT_EQ(names, QString::fromLatin1(c.names)) << c.column << " " << c.order;
    // Exactly one index stays selected after each sort, and it sits on whichever row b moved to.
    ASSERT_EQ(selection.selectedIndexes().size(), 1);
    EXPECT_EQ(Text(model, selection.selectedIndexes()[0].row(), 0), "b") << "the selection follows its row";
  }
}

}  // namespace
