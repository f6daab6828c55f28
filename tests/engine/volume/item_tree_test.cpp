/*
 * Tests the item tree on its own: building the root and Lost folders, pruning, counting checked
 * items, and node locations and names. Add links a new node as a child of a folder. Shape renders
 * a whole subtree as "name(flags)[children]" in chain order, so a single string comparison checks
 * both structure and flags after PruneTree. Each test builds its tree, acts on it and frees it
 * with FreeTree.
 */
#include "engine/volume/item_tree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/volume/wide_text.h"

namespace {

NODE* Add(NODE* folder, const char* name, std::uint8_t flags) {
  NODE* node = NewNode();
  node->name = Utf8ToUtf16(name);
  node->flags = flags;
  // LinkChild puts the new node at the head of the child chain, so Shape lists children in the
  // reverse of the order they were added.
  LinkChild(folder, node);
  return node;
}

// "name(flags)[children]" in chain order, for comparing whole trees.
std::string Shape(const NODE* node) {
  std::string text = Utf16ToUtf8(node->name) + "(" + std::to_string(node->flags) + ")";
  if (node->child == nullptr) return text;
  text += "[";
  // A comma goes only between siblings, never after the last one.
  for (const NODE* c = node->child; c != nullptr; c = c->next) text += Shape(c) + (c->next ? "," : "");
  return text + "]";
}

TEST(ItemTreeTest, RootAndLostAreMadeAsTheScanExpects) {
  NODE* root = CreateRootAndLost(NTFS_ROOT_ID);
  // The root is named "." with flags 3 and holds only Lost, which has flags 2.
  EXPECT_EQ(Shape(root), ".(3)[Lost(2)]");
  EXPECT_EQ(root->id, 5u);
  EXPECT_EQ(root->parentId, 5u);
  EXPECT_EQ(FindLost(root)->id, 0u);
  // Lost has id 0 and parentId 5 here, because the root was made with the NTFS root id, 5.
  EXPECT_EQ(FindLost(root)->parentId, 5u);
  Add(root, "later", 3);
  EXPECT_EQ(Utf16ToUtf8(FindLost(root)->name), "Lost") << "children go to the head, so Lost stays last";
  FreeTree(root);
}

TEST(ItemTreeTest, PruneKeepsDeletedFilesAndTheFoldersLeadingToThem) {
  NODE* root = CreateRootAndLost(2);
  NODE* live = Add(root, "live", 3);
  Add(live, "keep.txt", 0);
  Add(live, "gone.txt", 1);
  NODE* onlyLive = Add(root, "onlyLive", 3);
  Add(onlyLive, "a", 1);
  NODE* deleted = Add(root, "deleted", 2);
  Add(deleted, "wasLive", 1);
  NODE* inner = Add(deleted, "inner", 3);
  Add(inner, "deep", 1);
  Add(root, "empty", 2);
  PruneTree(root);
  // Traced by flags: gone.txt (1) goes from live (3), while keep.txt (0) stays. onlyLive loses its
  // only child, a (1), and goes too. empty (2) has no children and goes. Inside deleted (2),
  // children are kept with flags 1 turned into 0 and 3 turned into 2, and this carries down to
  // deep.
  EXPECT_EQ(Shape(root), ".(3)[deleted(2)[inner(2)[deep(0)],wasLive(0)],live(3)[keep.txt(0)]]");
  FreeTree(root);
}

// Folders count as items but add no bytes; unchecked items inside a checked
// folder and checked items inside an unchecked one are both reached.
TEST(ItemTreeTest, CountCheckedCountsItemsAndFileBytesAtEveryDepth) {
  NODE* root = CreateRootAndLost(2);
  NODE* folder = Add(root, "folder", 2);
  folder->checked = 1;
  folder->size = 999;  // a folder's size is never a file's bytes
  NODE* inside = Add(folder, "inside.bin", 0);
  inside->checked = 1;
  inside->size = 1000;
  Add(folder, "unchecked.bin", 0)->size = 50;
  NODE* plain = Add(root, "plain", 2);
  NODE* deep = Add(Add(plain, "sub", 2), "deep.bin", 0);
  deep->checked = 1;
  // 2^33 does not fit in 32 bits, so the total also checks that bytes are summed in 64 bits.
  deep->size = 1ULL << 33;
  root->checked = 1;  // the root itself is not counted
  CHECKEDTOTALS totals = CountChecked(root);
  // folder, inside.bin and deep.bin make 3. Only inside.bin and deep.bin add bytes.
  EXPECT_EQ(totals.items, 3u);
  EXPECT_EQ(totals.fileBytes, 1000u + (1ULL << 33));
  EXPECT_EQ(CountChecked(nullptr).items, 0u);
  FreeTree(root);
}

TEST(ItemTreeTest, EmptyResultLeavesOnlyTheRoot) {
  NODE* root = CreateRootAndLost(5);
  PruneTree(root);
  // Lost is empty and has flags 2, so pruning removes it like any other empty folder.
  EXPECT_EQ(Shape(root), ".(3)");
  FreeTree(root);
}

TEST(ItemTreeTest, NtfsExtraFlagBitsAreNotADeletedFolder) {
  NODE* root = CreateRootAndLost(5);
  NODE* folder = Add(root, "dir", 2 | 8);
  Add(folder, "live", 1 | 4);
  Add(folder, "del", 4);
  PruneTree(root);
  EXPECT_EQ(Shape(root), ".(3)[dir(10)[del(4)]]") << "only flags exactly 2 turn children into deleted items";
  FreeTree(root);
}

TEST(ItemTreeTest, DeepTreesArePrunedAndFreedWithoutRecursion) {
  NODE* root = CreateRootAndLost(5);
  NODE* folder = root;
  // 300000 nested folders with a file at the bottom, deep enough that a recursive walk could
  // exhaust the stack.
  for (int i = 0; i < 300000; ++i) folder = Add(folder, "d", 3);
  Add(folder, "f", 0);
  PruneTree(root);
  std::size_t depth = 0;
  for (NODE* n = root->child; n != nullptr; n = n->child) ++depth;
  // All 300000 folders survive because the file keeps them, so following child links counts them
  // plus the file.
  EXPECT_EQ(depth, 300001u);
  FreeTree(root);
}

TEST(ItemTreeTest, LocationsKeepTheirOrderAndNamesAreCut) {
  NODE* node = NewNode();
  AddLocation(node, 100, 0x38);
  AddLocation(node, 1ULL << 40, 0x98);
  ASSERT_EQ(LocationCount(*node), 2u);
  // Locations stay in the order they were added: the first added is at the head and the second is
  // on its next.
  EXPECT_EQ(node->locations->firstSector, 100u);
  EXPECT_EQ(node->locations->next->firstSector, 1ULL << 40);
  EXPECT_EQ(node->locations->next->attributeOffset, 0x98);
  SetNodeName(*node, std::u16string(300, u'x'));
  // A 300-unit name is cut to 255 units.
  EXPECT_EQ(node->nameLength(), 255);
  FreeNode(node);
}

}  // namespace
