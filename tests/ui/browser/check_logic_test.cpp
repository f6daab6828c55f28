/*
 * Tests how a click on a tree item (CheckTreeItem) or on a list row (CheckListItem) spreads check
 * state through a FolderTable and its NODE tree. Each test builds nodes with TreeOwner and calls
 * table.Rebuild, which must come before any FindItem lookup. It then clicks and reads three
 * results: each node's checked byte, each table item's three-state image, and the global
 * selectionTotals and treeTotals. The save-command predicates are checked against the same tree.
 */
#include "frontend/check_logic.h"

#include <gtest/gtest.h>

#include "tests/ui/browser/browser_tree_builder.h"
#include "frontend/browser_totals.h"

namespace {

// Flat copy of the three selection counters, so one EXPECT_EQ compares them all; the defaulted ==
// compares member by member.
struct Totals {
  std::uint32_t files;
  std::uint32_t folders;
  std::uint64_t bytes;
  bool operator==(const Totals&) const = default;
};

// Reads the global selectionTotals, not anything held by a table, so the result reflects whichever
// clicks last updated those globals.
Totals Selected() {
  return {selectionTotals.selectedFileCount, selectionTotals.selectedFolderCount, selectionTotals.selectedByteCount};
}

// Maps a node to its table index; only meaningful after the table was rebuilt from a tree that
// holds the node.
std::uint32_t Item(const FolderTable& table, const NODE* node) { return table.FindItem(node); }

// Root -> A -> B -> {f (10 bytes), g}, Root -> A -> h, Root -> top
struct NestedTree : testing::Test {
  // File sizes 10 + 20 + 40 + 80 give 150 bytes. With four files and the two folders A and B (the
  // root is not counted), a fully checked tree gives Totals{4, 2, 150}.
  void SetUp() override {
    a = tree.Folder(tree.Root(), "A");
    b = tree.Folder(a, "B");
    f = tree.File(b, "f", 10);
    g = tree.File(b, "g", 20);
    h = tree.File(a, "h", 40);
    top = tree.File(tree.Root(), "top", 80);
    table.Rebuild(tree.Root());
  }
  // Image of a folder node, found through its table item.
  std::uint8_t Image(const NODE* folder) const { return table.Image(Item(table, folder)); }

  TreeOwner tree;
  FolderTable table;
  NODE *a, *b, *f, *g, *h, *top;
};

// CheckListItem takes the item whose list is shown (B) and the row node (f). Checking f sets the
// checked byte of f, B, A and the root, but g, h and top stay unchecked, so every folder on the
// path shows partly checked. Save Selected needs only something checked, while Save All needs the
// root fully checked.
TEST_F(NestedTree, OneFileTwoFoldersDownSelectsItAndEveryFolderOnItsPath) {
  CheckListItem(table, Item(table, b), f);
  EXPECT_EQ(Selected(), (Totals{1, 2, 10})) << "the file, B and A; the root is not counted";
  EXPECT_EQ(Image(b), CHECK_PARTLY);
  EXPECT_EQ(Image(a), CHECK_PARTLY);
  EXPECT_EQ(table.Image(ROOT_ITEM), CHECK_PARTLY);
  EXPECT_EQ(tree.Root()->checked, 1);
  EXPECT_TRUE(SaveSelectedEnabled(table, tree.Root()));
  EXPECT_FALSE(SaveAllEnabled(table, tree.Root()));

  // The same click again toggles f off. With nothing checked below them, B, A and the root all
  // drop back to 0 and to the unchecked image.
  CheckListItem(table, Item(table, b), f);
  EXPECT_EQ(Selected(), (Totals{0, 0, 0}));
  for (const NODE* folder : {tree.Root(), a, b}) {
    EXPECT_EQ(folder->checked, 0);
    EXPECT_EQ(Image(folder), CHECK_UNCHECKED);
  }
  EXPECT_FALSE(SaveSelectedEnabled(table, tree.Root()));
}

TEST_F(NestedTree, CheckingRootChecksEverythingAndEnablesSaveAll) {
  // Checking the root checks all four files: 10 + 20 + 40 + 80 = 150 bytes, in the two counted
  // folders.
  CheckTreeItem(table, ROOT_ITEM);
  EXPECT_EQ(Selected(), (Totals{4, 2, 150}));
  for (const NODE* node : {a, b, f, g, h, top}) EXPECT_EQ(node->checked, 1);
  EXPECT_EQ(Image(a), CHECK_CHECKED);
  EXPECT_EQ(Image(b), CHECK_CHECKED);
  EXPECT_TRUE(SaveAllEnabled(table, tree.Root()));

  // A second click on the fully checked root clears the whole tree.
  CheckTreeItem(table, ROOT_ITEM);
  EXPECT_EQ(Selected(), (Totals{0, 0, 0}));
  EXPECT_EQ(Image(b), CHECK_UNCHECKED);
  EXPECT_FALSE(SaveSelectedEnabled(table, tree.Root()));
}

TEST_F(NestedTree, UncheckingAPartlyCheckedFolderInTheTreeClearsItsSubtree) {
  CheckListItem(table, Item(table, b), f);
  CheckTreeItem(table, Item(table, a));  // A's checked byte is 1, so the click unchecks it
  EXPECT_EQ(f->checked, 0);
  EXPECT_EQ(Image(a), CHECK_UNCHECKED);
  EXPECT_EQ(table.Image(ROOT_ITEM), CHECK_UNCHECKED);
  EXPECT_EQ(Selected(), (Totals{0, 0, 0}));

  // A is now unchecked, so this click checks its whole subtree: f, g and h give 3 files, 10 + 20 +
  // 40 = 70 bytes and 2 folders (A and B).
  CheckTreeItem(table, Item(table, a));
  EXPECT_EQ(Image(b), CHECK_CHECKED);
  EXPECT_EQ(table.Image(ROOT_ITEM), CHECK_PARTLY) << "top is still unchecked";
  EXPECT_EQ(Selected(), (Totals{3, 2, 70}));
}

TEST_F(NestedTree, CheckingAFolderRowInTheListChecksItsSubtreeInBothViews) {
  // A folder row clicked in A's list checks B's whole subtree, and B's tree image follows.
  CheckListItem(table, Item(table, a), b);
  EXPECT_EQ(f->checked, 1);
  EXPECT_EQ(g->checked, 1);
  EXPECT_EQ(Image(b), CHECK_CHECKED);
  EXPECT_EQ(Image(a), CHECK_PARTLY) << "h is unchecked";
  CheckListItem(table, Item(table, a), h);
  EXPECT_EQ(Image(a), CHECK_CHECKED);
  EXPECT_EQ(table.Image(ROOT_ITEM), CHECK_PARTLY);
  // top lies directly in the root, so the shown folder is ROOT_ITEM. After this click every file
  // is checked and the totals reach 150.
  CheckListItem(table, ROOT_ITEM, top);
  EXPECT_TRUE(SaveAllEnabled(table, tree.Root()));
  EXPECT_EQ(Selected(), (Totals{4, 2, 150}));
}

// Siblings that are checked but only partly filled must not make their folder
// look fully checked: Save All Files would then save less than everything.
TEST_F(NestedTree, APartlyCheckedSiblingKeepsTheFolderPartlyChecked) {
  CheckListItem(table, Item(table, b), f);  // B partly
  CheckListItem(table, Item(table, a), h);  // A's children B and h are both "checked"
  EXPECT_EQ(Image(a), CHECK_PARTLY);
  CheckListItem(table, ROOT_ITEM, top);
  EXPECT_EQ(table.Image(ROOT_ITEM), CHECK_PARTLY);
  EXPECT_FALSE(SaveAllEnabled(table, tree.Root()));

  // With g checked, B is full. A is then full because h is checked, and the root is full because
  // top is checked.
  CheckListItem(table, Item(table, b), g);  // B now full, A and Root follow
  EXPECT_EQ(Image(b), CHECK_CHECKED);
  EXPECT_EQ(Image(a), CHECK_CHECKED);
  EXPECT_EQ(table.Image(ROOT_ITEM), CHECK_CHECKED);
  EXPECT_TRUE(SaveAllEnabled(table, tree.Root()));
}

// P holds the empty folder E and the file f. Checking f and E counts 1 file, 5 bytes and the
// folders P and E.
TEST(CheckLogicTest, CheckingAnEmptyFolderLeavesItsParentPartlyChecked) {
  TreeOwner tree;
  NODE* parent = tree.Folder(tree.Root(), "P");
  NODE* empty = tree.Folder(parent, "E");
  NODE* file = tree.File(parent, "f", 5);
  FolderTable table;
  table.Rebuild(tree.Root());
  CheckListItem(table, table.FindItem(parent), file);
  CheckTreeItem(table, table.FindItem(empty));
  EXPECT_EQ(empty->checked, 1);
  EXPECT_EQ(table.Image(table.FindItem(empty)), CHECK_CHECKED);
  EXPECT_EQ(table.Image(table.FindItem(parent)), CHECK_PARTLY) << "even though all its children are checked";
  EXPECT_EQ(Selected(), (Totals{1, 2, 5}));

  // Unchecking E leaves P's checked byte at 1 because f is still checked.
  CheckTreeItem(table, table.FindItem(empty));
  EXPECT_EQ(empty->checked, 0);
  EXPECT_EQ(table.Image(table.FindItem(parent)), CHECK_PARTLY);
  EXPECT_EQ(parent->checked, 1);
}

// The folders' checked bytes are set directly, as a loaded file may hold them. Rebuild derives
// each image from what lies below. "partly" has one checked and one unchecked file, "full" has
// only a checked file, "emptyChecked" has no children and its own byte set, and "none" has byte 0
// with an unchecked file. The root therefore shows partly checked.
TEST(CheckLogicTest, RebuildShowsWhatLiesBelowEachFolder) {
  TreeOwner tree;
  NODE* partly = tree.Folder(tree.Root(), "partly");
  NODE* full = tree.Folder(tree.Root(), "full");
  NODE* emptyChecked = tree.Folder(tree.Root(), "emptyChecked");
  NODE* none = tree.Folder(tree.Root(), "none");
  tree.File(none, "n", 1);
  tree.File(partly, "x", 1)->checked = 1;
  tree.File(partly, "y", 1);
  tree.File(full, "z", 1)->checked = 1;
  for (NODE* folder : {tree.Root(), partly, full, emptyChecked}) folder->checked = 1;  // as a loaded file may hold
  FolderTable table;
  table.Rebuild(tree.Root());
  EXPECT_EQ(table.Image(table.FindItem(partly)), CHECK_PARTLY);
  EXPECT_EQ(table.Image(table.FindItem(full)), CHECK_CHECKED);
  EXPECT_EQ(table.Image(table.FindItem(emptyChecked)), CHECK_CHECKED);
  EXPECT_EQ(table.Image(table.FindItem(none)), CHECK_UNCHECKED);
  EXPECT_EQ(table.Image(ROOT_ITEM), CHECK_PARTLY);
  EXPECT_FALSE(SaveAllEnabled(table, tree.Root()));
}

// The size of "big" exceeds 32 bits. The byte total 0xFFFFFFFF + 2 + 3 = 0xFFFFFFFF + 5 shows the
// sum is kept in 64 bits. Only folders become table items (first, second, inner), in the order
// they are linked under their parent. Row is an item's index among its siblings.
TEST(CheckLogicTest, RebuildCountsTheTreeTotalsAndOrdersChildItemsByChain) {
  TreeOwner tree;
  NODE* first = tree.Folder(tree.Root(), "first", NODE_FOLDER | NODE_LIVE);
  tree.File(tree.Root(), "big", 0xFFFFFFFFULL + 2);
  NODE* second = tree.Folder(tree.Root(), "second");
  NODE* inner = tree.Folder(first, "inner");
  tree.File(inner, "small", 3);
  FolderTable table;
  table.Rebuild(tree.Root());
  EXPECT_EQ(treeTotals.totalFileCount, 2u);
  EXPECT_EQ(treeTotals.totalFolderCount, 3u) << "the root is not counted";
  EXPECT_EQ(treeTotals.totalByteCount, 0xFFFFFFFFULL + 5);
  ASSERT_EQ(table.ChildCount(ROOT_ITEM), 2u);
  EXPECT_EQ(table.Node(table.Child(ROOT_ITEM, 0)), first);
  EXPECT_EQ(table.Node(table.Child(ROOT_ITEM, 1)), second);
  const std::uint32_t innerItem = table.FindItem(inner);
  EXPECT_EQ(table.Parent(innerItem), table.FindItem(first));
  EXPECT_EQ(table.Row(innerItem), 0u);
  EXPECT_EQ(table.Row(table.FindItem(second)), 1u);

  // Rebuilding from no root leaves the table empty and zeroes the tree totals.
  table.Rebuild(nullptr);
  EXPECT_TRUE(table.Empty());
  EXPECT_EQ(treeTotals.totalFolderCount, 0u);
}

// The file's parent is the root itself, so the only item updated is ROOT_ITEM. The root is not
// counted as a selected folder, which gives {1, 0, 7}.
TEST(CheckLogicTest, CheckingAFileInTheRootFolderHasNoParentItemToUpdate) {
  TreeOwner tree;
  NODE* only = tree.File(tree.Root(), "only", 7);
  FolderTable table;
  table.Rebuild(tree.Root());
  CheckListItem(table, ROOT_ITEM, only);
  EXPECT_EQ(table.Image(ROOT_ITEM), CHECK_CHECKED);
  EXPECT_EQ(Selected(), (Totals{1, 0, 7})) << "the root is no folder the person chose";
  EXPECT_TRUE(SaveAllEnabled(table, tree.Root()));
}

// A root with no children shows checked after a click, but neither save command enables, and a
// null root also gives false.
TEST(CheckLogicTest, SaveCommandsNeedARootWithChildren) {
  TreeOwner tree;
  FolderTable table;
  table.Rebuild(tree.Root());
  CheckTreeItem(table, ROOT_ITEM);
  EXPECT_EQ(table.Image(ROOT_ITEM), CHECK_CHECKED);
  EXPECT_FALSE(SaveAllEnabled(table, tree.Root()));
  EXPECT_FALSE(SaveSelectedEnabled(table, tree.Root()));
  EXPECT_FALSE(SaveAllEnabled(table, nullptr));
}

// 200000 nested folders are deep enough that a recursive walk would be likely to exhaust the call
// stack. Checking the root selects the one 9-byte file and all 200000 folders.
TEST(CheckLogicTest, DeepTreesAreWalkedWithoutRecursion) {
  TreeOwner tree;
  NODE* folder = tree.Root();
  for (int depth = 0; depth < 200000; ++depth) folder = tree.Folder(folder, "d");
  tree.File(folder, "leaf", 9);
  FolderTable table;
  table.Rebuild(tree.Root());
  CheckTreeItem(table, ROOT_ITEM);
  EXPECT_EQ(Selected(), (Totals{1, 200000, 9}));
  // Each level holds one folder, so the deepest folder is the last item. Unchecking its only file
  // clears every folder up to the root.
  CheckListItem(table, table.Size() - 1, folder->child);
  EXPECT_EQ(table.Image(ROOT_ITEM), CHECK_UNCHECKED);
}

}  // namespace
