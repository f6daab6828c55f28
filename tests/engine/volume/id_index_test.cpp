/*
 * Tests the id index: it stays shallow under many inserts, and it resolves items whose parent
 * folder is missing, repeated, self-referencing or part of a loop. The fixture resets the engine,
 * makes the root and Lost folders under the NTFS root id, and starts the index over that root.
 * Items are built unlinked by Item, and Folder also enters them in the index. AttachToParent then
 * places an item under the folder its parentId names, making a "#id" placeholder when that folder
 * is unknown, and AttachOrphans later moves placeholders under Lost.
 */
#include "engine/volume/id_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <unordered_set>

#include "engine/session/session.h"
#include "engine/volume/item_tree.h"
#include "engine/session/source_open.h"
#include "engine/volume/wide_text.h"

namespace {

class IdIndexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEngine();
    // The root gets the NTFS root id, 5, so items built with parentId 5 belong directly under it.
    session.itemRoot = CreateRootAndLost(NTFS_ROOT_ID);
    StartIndex(index, session.itemRoot);
  }
  void TearDown() override { ResetEngine(); }

  // Builds a node that is neither indexed nor linked, so each test decides whether to insert it,
  // attach it or free it.
  static NODE* Item(std::uint32_t id, std::uint32_t parentId, std::uint8_t flags, const char* name) {
    NODE* node = NewNode();
    node->id = id;
    node->parentId = parentId;
    node->flags = flags;
    node->name = Utf8ToUtf16(name);
    return node;
  }
  NODE* Folder(std::uint32_t id, std::uint32_t parentId, const char* name) {
    NODE* node = Item(id, parentId, 3, name);
    // A new id must come back as the node just given. Any other result means the id was already
    // present.
    EXPECT_EQ(IndexInsertOrGet(index, node), node);
    return node;
  }
  static std::string NameOf(const NODE* node) { return node ? Utf16ToUtf8(node->name) : "(null)"; }

  IDINDEX index;
};

TEST_F(IdIndexTest, StaysBalancedUnderOrderedAndRandomInserts) {
  std::vector<std::uint32_t> ids(20000);
  std::iota(ids.begin(), ids.end(), 100u);
  // Ascending ids are the order that would degrade an unbalanced tree into a chain.
  for (std::uint32_t id : ids) IndexInsertOrGet(index, Item(id, 5, 3, "f"));
  std::shuffle(ids.begin(), ids.end(), std::mt19937(7));
  std::vector<std::uint32_t> more(20000);
  // Each value is the first output of a generator seeded with i. Ids fall in 1000000..5999999,
  // above the sequential block, and may repeat.
  for (std::size_t i = 0; i < more.size(); ++i) more[i] = 1000000u + static_cast<std::uint32_t>(std::mt19937(static_cast<unsigned>(i))() % 5000000u);
  for (std::uint32_t id : more) {
    NODE* node = Item(id, 5, 3, "r");
    // A repeated id returns the node already indexed, so the new node is never stored and is freed
    // here.
    if (IndexInsertOrGet(index, node) != node) FreeNode(node);
  }
  // An AVL tree of n entries is never taller than 1.44 log2(n + 2).
  double bound = 1.4405 * std::log2(40002.0 + 2);
  // The cast drops the fraction, so the height must fit under the floor of the bound.
  EXPECT_LE(IndexHeight(index), static_cast<int>(bound));
  for (std::uint32_t id : ids) ASSERT_NE(IndexFind(index, id), nullptr) << id;
  // The nodes are not in the tree; free them through the index before it goes.
  std::unordered_set<NODE*> loose;
  // The set removes duplicates, because repeated random ids all find the same node and each node
  // must be freed only once.
  for (std::uint32_t id = 100; id < 20100; ++id) loose.insert(IndexFind(index, id));
  for (std::uint32_t id : more) loose.insert(IndexFind(index, id));
  // The index is emptied before the nodes are freed, so at no point does it point at freed memory.
  index = IDINDEX{};
  for (NODE* n : loose) FreeNode(n);
}

TEST_F(IdIndexTest, SecondFolderWithTheSameIdGetsTheFirst) {
  NODE* first = Folder(40, 5, "first");
  NODE* second = Item(40, 5, 3, "second");
  // The duplicate is never stored, so the test frees it itself and attaches only the first folder.
  EXPECT_EQ(IndexInsertOrGet(index, second), first);
  FreeNode(second);
  AttachToParent(index, first);
}

TEST_F(IdIndexTest, UnknownParentMakesAPlaceholderThatEndsUnderLost) {
  NODE* file = Item(60, 1234, 0, "orphan.txt");
  AttachToParent(index, file);
  NODE* placeholder = file->parent;
  ASSERT_NE(placeholder, nullptr);
  // A placeholder is named "#" followed by the missing id, with flags 2, and it is indexed under
  // that id so a later record can find it.
  EXPECT_EQ(NameOf(placeholder), "#1234");
  EXPECT_EQ(placeholder->flags, 2);
  EXPECT_EQ(placeholder->parentId, PARENT_UNKNOWN);
  EXPECT_EQ(IndexFind(index, 1234), placeholder);
  AttachOrphans(index);
  EXPECT_EQ(NameOf(placeholder->parent), "Lost");
  // Lost has id 0, so moving under it also rewrites the placeholder's parentId to 0.
  EXPECT_EQ(placeholder->parentId, 0u);
}

TEST_F(IdIndexTest, StreamSiblingsMoveWithTheirFile) {
  NODE* folder = Folder(30, 5, "docs");
  AttachToParent(index, folder);
  NODE* file = Item(31, 30, 0, "a.txt");
  // A second record with the same id is chained on next. Attaching the file must carry this
  // sibling under the same folder.
  file->next = Item(31, 30, 0, "a.txt");
  AttachToParent(index, file);
  ASSERT_EQ(folder->child, file);
  EXPECT_EQ(file->next->parent, folder);
  // The sibling ends the chain, so the file and its sibling are the folder's only children.
  EXPECT_EQ(file->next->next, nullptr);
}

TEST_F(IdIndexTest, SelfParentGoesUnderLost) {
  NODE* folder = Folder(70, 70, "self");
  AttachToParent(index, folder);
  EXPECT_EQ(NameOf(folder->parent), "Lost");
}

TEST_F(IdIndexTest, PlaceholderLoopIsBrokenUnderLost) {
  // 100 lives in 200 and 200 in 100: damage that would close a loop.
  NODE* a = Folder(100, 200, "a");
  AttachToParent(index, a);  // makes placeholder #200 holding a
  NODE* placeholder = a->parent;
  ASSERT_EQ(NameOf(placeholder), "#200");
  placeholder->parentId = 100;  // the real record of 200 says its parent is 100
  AttachToParent(index, placeholder);
  EXPECT_EQ(NameOf(placeholder->parent), "Lost");
  EXPECT_EQ(a->parent, placeholder);
  AttachOrphans(index);
  PruneTree(session.itemRoot);
  // After the loop is broken and the tree pruned, a must be neither the root nor an ancestor of
  // it.
  EXPECT_FALSE(IsSelfOrAncestor(a, session.itemRoot));
}

TEST_F(IdIndexTest, FolderMetAfterItsChildKeepsTheChild) {
  NODE* file = Item(80, 90, 0, "late.txt");
  AttachToParent(index, file);
  NODE* placeholder = IndexFind(index, 90);
  // Filling in the placeholder as the real folder keeps its node, and with it the child already
  // linked beneath it.
  placeholder->name = u"Real";
  placeholder->parentId = 5;
  AttachToParent(index, placeholder);
  EXPECT_EQ(placeholder->parent, session.itemRoot);
  EXPECT_EQ(file->parent, placeholder);
}

}  // namespace
