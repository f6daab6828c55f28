// Random click sequences against a plain model of the selection: every file
// and every empty folder is a leaf that is either chosen or not, and a click
// on anything with a leaf chosen below it clears its leaves, otherwise sets
// them. The three states of a folder follow directly from its leaves.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

#include "tests/ui/browser/browser_tree_builder.h"
#include "frontend/browser_totals.h"
#include "frontend/check_logic.h"

namespace {

// Model of the selection that stores a chosen flag only for leaves, meaning nodes without
// children. Every folder state is computed from those leaves on demand.
class Reference {
 public:
  explicit Reference(NODE* root) : root_(root) {}

  // A file is its own only leaf, so a click on a file simply toggles it. A folder's leaves are all
  // set to the same value.
  void Click(const NODE* node) {
    const bool value = !AnyChosen(node);
    ForEachLeaf(node, [&](const NODE* leaf) { chosen_[leaf] = value; });
  }
  bool AnyChosen(const NODE* node) const {
    bool any = false;
    ForEachLeaf(node, [&](const NODE* leaf) { any = any || Chosen(leaf); });
    return any;
  }
  // Every node has at least one leaf, since a childless node is its own leaf. So "all" starting
  // true cannot report an unvisited folder as checked.
  std::uint8_t State(const NODE* node) const {
    bool any = false, all = true;
    ForEachLeaf(node, [&](const NODE* leaf) {
      any = any || Chosen(leaf);
      all = all && Chosen(leaf);
    });
    return !any ? CHECK_UNCHECKED : all ? CHECK_CHECKED : CHECK_PARTLY;
  }

 private:
  // Leaves missing from the map count as not chosen, so an empty map means nothing is chosen.
  bool Chosen(const NODE* leaf) const {
    auto found = chosen_.find(leaf);
    return found != chosen_.end() && found->second;
  }
  // Walks with an explicit stack. Visit order does not matter because callers only set flags or
  // fold them with || and &&.
  template <class Visit>
  void ForEachLeaf(const NODE* node, Visit visit) const {
    std::vector<const NODE*> pending{node};
    while (!pending.empty()) {
      const NODE* next = pending.back();
      pending.pop_back();
      if (next->child == nullptr) visit(next);
      for (const NODE* c = next->child; c != nullptr; c = c->next) pending.push_back(c);
    }
  }

  NODE* root_;
  std::map<const NODE*, bool> chosen_;
};

// Each folder gets 0 to 3 files (1 to 3 when empty folders are disallowed), sized 0 to 1000 bytes.
// It gets up to 3 subfolders while its depth is below 3. Disallowing empty folders guarantees
// every folder has a file, which the exact image comparison needs.
void BuildRandomTree(TreeOwner& tree, std::mt19937& random, bool allowEmptyFolders) {
  std::vector<std::pair<NODE*, int>> pending{{tree.Root(), 0}};
  while (!pending.empty()) {
    auto [folder, depth] = pending.back();
    pending.pop_back();
    const int files = std::uniform_int_distribution<int>(allowEmptyFolders ? 0 : 1, 3)(random);
    for (int i = 0; i < files; ++i) tree.File(folder, "f", std::uniform_int_distribution<int>(0, 1000)(random));
    const int folders = depth < 3 ? std::uniform_int_distribution<int>(0, 3)(random) : 0;
    for (int i = 0; i < folders; ++i) pending.push_back({tree.Folder(folder, "d"), depth + 1});
  }
}

// Pre-order-free collection of every node, the root included.
std::vector<NODE*> AllNodes(NODE* root) {
  std::vector<NODE*> nodes, pending{root};
  while (!pending.empty()) {
    NODE* next = pending.back();
    pending.pop_back();
    nodes.push_back(next);
    for (NODE* c = next->child; c != nullptr; c = c->next) pending.push_back(c);
  }
  return nodes;
}

// A node's checked byte must be 1 exactly when some leaf below it is chosen. Expected totals count
// every such non-root folder and every such file with its size. In the inexact mode, unchecked
// must still match exactly, and a checked image is allowed only where the model is fully chosen. A
// partly image may therefore stand for a fully chosen folder.
void ExpectMatchesReference(const FolderTable& table, const Reference& reference, NODE* root, bool exactImages) {
  SELECTIONTOTALS expected;
  for (NODE* node : AllNodes(root)) {
    const bool any = reference.AnyChosen(node);
    ASSERT_EQ(node->checked, any ? 1 : 0) << "checked byte";
    if (any && node->IsFolder() && node != root) ++expected.selectedFolderCount;
    if (any && !node->IsFolder()) {
      ++expected.selectedFileCount;
      expected.selectedByteCount += node->size;
    }
  }
  EXPECT_EQ(selectionTotals.selectedFileCount, expected.selectedFileCount);
  EXPECT_EQ(selectionTotals.selectedFolderCount, expected.selectedFolderCount);
  EXPECT_EQ(selectionTotals.selectedByteCount, expected.selectedByteCount);
  for (std::uint32_t item = 0; item < table.Size(); ++item) {
    const std::uint8_t want = reference.State(table.Node(item));
    const std::uint8_t shown = table.Image(item);
    if (exactImages) {
      ASSERT_EQ(shown, want) << "item " << item;
    } else {
      // An empty folder checked from the tree leaves its parent partly checked.
      ASSERT_EQ(shown == CHECK_UNCHECKED, want == CHECK_UNCHECKED) << "item " << item;
      if (shown == CHECK_CHECKED) {
        ASSERT_EQ(want, CHECK_CHECKED) << "item " << item;
      }
    }
  }
  if (exactImages) {
    // Save All is expected only for a fully chosen root that has children.
    EXPECT_EQ(SaveAllEnabled(table, root), reference.State(root) == CHECK_CHECKED && root->child != nullptr);
  }
}

// 40 seeds with 150 clicks each. SCOPED_TRACE attaches the seed to any failure so a run can be
// replayed.
void RunRandomClicks(bool allowEmptyFolders) {
  for (unsigned seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    TreeOwner tree;
    BuildRandomTree(tree, random, allowEmptyFolders);
    FolderTable table;
    table.Rebuild(tree.Root());
    Reference reference(tree.Root());
    for (int click = 0; click < 150; ++click) {
      // Picks a random table item, which is always a folder.
      const std::uint32_t item = std::uniform_int_distribution<std::uint32_t>(0, table.Size() - 1)(random);
      NODE* folder = table.Node(item);
      int children = 0;
      for (NODE* c = folder->child; c != nullptr; c = c->next) ++children;
      // A childless folder can only be clicked in the tree. Otherwise one click in three goes to
      // the tree, and the rest go to a random child row in that folder's list, which may be a file
      // or a folder.
      if (children == 0 || random() % 3 == 0) {
        CheckTreeItem(table, item);
        reference.Click(folder);
      } else {
        NODE* row = folder->child;
        for (int skip = std::uniform_int_distribution<int>(0, children - 1)(random); skip > 0; --skip) row = row->next;
        CheckListItem(table, item, row);
        reference.Click(row);
      }
      ExpectMatchesReference(table, reference, tree.Root(), !allowEmptyFolders);
      // Stops at the first fatal assertion so one wrong state does not cascade into thousands of
      // failures. It returns from the whole run, skipping the remaining seeds.
      if (testing::Test::HasFatalFailure()) return;
    }
  }
}

TEST(CheckRandomTest, ClicksMatchThePlainModelExactlyWithoutEmptyFolders) { RunRandomClicks(false); }

TEST(CheckRandomTest, ClicksNeverShowMoreThanIsCheckedWithEmptyFolders) { RunRandomClicks(true); }

}  // namespace
