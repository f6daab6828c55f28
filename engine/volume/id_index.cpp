/*
 * Keeps an AVL tree from node id to NODE, so that scan results can be hung under their parent
 * folders by parentId. Entries come from blocks of 4096 that are freed only with the IDINDEX
 * itself, so entry pointers stay valid as the index grows. AttachToParent moves a node under the
 * folder its parentId names. When that folder is not yet indexed, it first creates a placeholder
 * folder named "#" plus the id. AttachOrphans later moves every still-unattached node whose parent
 * is unknown under the Lost folder.
 */
#include "engine/volume/id_index.h"

#include <algorithm>
#include <string>

#include "engine/volume/item_tree.h"

namespace {

constexpr std::size_t kBlockEntries = 4096;

INDEXENTRY* NewEntry(IDINDEX& index, NODE* item, INDEXENTRY* parent) {
  if (index.blocks.empty() || index.usedInLastBlock == kBlockEntries) {
    index.blocks.push_back(std::make_unique<INDEXENTRY[]>(kBlockEntries));
    index.usedInLastBlock = 0;
  }
  // Entries come value-initialized from make_unique, so only the item and parent links are set
  // here.
  INDEXENTRY* entry = &index.blocks.back()[index.usedInLastBlock++];
  entry->item = item;
  entry->parent = parent;
  return entry;
}

// Replaces the link that points at old with replacement.
void ReplaceChildLink(IDINDEX& index, INDEXENTRY* parent, INDEXENTRY* old, INDEXENTRY* replacement) {
  if (parent == nullptr) {
    index.root = replacement;
  } else if (parent->left == old) {
    parent->left = replacement;
  } else {
    parent->right = replacement;
  }
  if (replacement != nullptr) replacement->parent = parent;
}

INDEXENTRY* RotateRight(IDINDEX& index, INDEXENTRY* top) {
  INDEXENTRY* pivot = top->left;
  ReplaceChildLink(index, top->parent, top, pivot);
  top->left = pivot->right;
  if (top->left != nullptr) top->left->parent = top;
  pivot->right = top;
  top->parent = pivot;
  return pivot;
}

INDEXENTRY* RotateLeft(IDINDEX& index, INDEXENTRY* top) {
  INDEXENTRY* pivot = top->right;
  ReplaceChildLink(index, top->parent, top, pivot);
  top->right = pivot->left;
  if (top->right != nullptr) top->right->parent = top;
  pivot->left = top;
  top->parent = pivot;
  return pivot;
}

// Restores the balance of an entry that became two levels heavier on one side.
void Rebalance(IDINDEX& index, INDEXENTRY* top) {
  // balance is the left height minus the right height; each insert on the left adds 1 (see
  // RetraceAfterInsert).
  if (top->balance > 0) {
    INDEXENTRY* left = top->left;
    if (left->balance < 0) {  // left-right case
      INDEXENTRY* middle = left->right;
      std::int8_t b = middle->balance;
      RotateLeft(index, left);
      RotateRight(index, top);
      // With b = 1, middle's shorter right side becomes top's left, so top ends at -1 and left at
      // 0; with b = -1 it is the reverse, top 0 and left 1.
      top->balance = b > 0 ? -1 : 0;
      left->balance = b < 0 ? 1 : 0;
      middle->balance = 0;
    } else {
      RotateRight(index, top);
      top->balance = 0;
      left->balance = 0;
    }
  } else {
    INDEXENTRY* right = top->right;
    if (right->balance > 0) {  // right-left case
      INDEXENTRY* middle = right->left;
      std::int8_t b = middle->balance;
      RotateRight(index, right);
      RotateLeft(index, top);
      top->balance = b < 0 ? 1 : 0;
      right->balance = b > 0 ? -1 : 0;
      middle->balance = 0;
    } else {
      RotateLeft(index, top);
      top->balance = 0;
      right->balance = 0;
    }
  }
}

// Walks back up from a new leaf, fixing balances; one rotation at most.
void RetraceAfterInsert(IDINDEX& index, INDEXENTRY* entry) {
  for (INDEXENTRY* parent = entry->parent; parent != nullptr; entry = parent, parent = parent->parent) {
    // A rotation after an insert restores the height the subtree had before, and a balance of 0
    // means the height did not grow, so either case ends the walk.
    parent->balance += (parent->left == entry) ? 1 : -1;
    if (parent->balance == 0) return;
    if (parent->balance == 2 || parent->balance == -2) {
      Rebalance(index, parent);
      return;
    }
  }
}

// Finds id; when absent, returns null and the entry under which it would hang.
INDEXENTRY* Search(const IDINDEX& index, std::uint32_t id, INDEXENTRY** lastVisited) {
  INDEXENTRY* entry = index.root;
  *lastVisited = nullptr;
  while (entry != nullptr) {
    if (id == entry->item->id) return entry;
    *lastVisited = entry;
    entry = id < entry->item->id ? entry->left : entry->right;
  }
  return nullptr;
}

void InsertLeaf(IDINDEX& index, NODE* node, INDEXENTRY* under) {
  INDEXENTRY* entry = NewEntry(index, node, under);
  if (under == nullptr) {
    index.root = entry;
    return;
  }
  // Equal ids go right, though IndexInsertOrGet never inserts an id that is already present.
  if (node->id < under->item->id) {
    under->left = entry;
  } else {
    under->right = entry;
  }
  RetraceAfterInsert(index, entry);
}

void SetParentOfChain(NODE* first, NODE* parent) {
  for (NODE* n = first; n != nullptr; n = n->next) n->parent = parent;
}

NODE* LastOfChain(NODE* first) {
  while (first->next != nullptr) first = first->next;
  return first;
}

NODE* MakePlaceholder(std::uint32_t id, NODE* firstChild) {
  NODE* folder = NewNode();
  folder->id = id;
  folder->parentId = PARENT_UNKNOWN;
  folder->flags = NODE_FOLDER;
  std::string digits = std::to_string(id);
  folder->name = u"#";
  folder->name.append(digits.begin(), digits.end());
  folder->child = firstChild;
  return folder;
}

int Height(const INDEXENTRY* entry) {
  if (entry == nullptr) return 0;
  return 1 + std::max(Height(entry->left), Height(entry->right));
}

}  // namespace

void StartIndex(IDINDEX& index, NODE* treeRoot) {
  index = IDINDEX{};
  index.treeRoot = treeRoot;
  // Only the root and its direct children are indexed here; deeper nodes are added by later calls.
  IndexInsertOrGet(index, treeRoot);
  for (NODE* c = treeRoot->child; c != nullptr; c = c->next) IndexInsertOrGet(index, c);
}

NODE* IndexInsertOrGet(IDINDEX& index, NODE* node) {
  INDEXENTRY* under = nullptr;
  if (INDEXENTRY* found = Search(index, node->id, &under)) return found->item;
  InsertLeaf(index, node, under);
  return node;
}

NODE* IndexFind(const IDINDEX& index, std::uint32_t id) {
  INDEXENTRY* under = nullptr;
  INDEXENTRY* found = Search(index, id, &under);
  return found ? found->item : nullptr;
}

int AttachToParent(IDINDEX& index, NODE* node) {
  UnlinkNode(node);
  INDEXENTRY* under = nullptr;
  INDEXENTRY* found = Search(index, node->parentId, &under);
  if (found == nullptr) {
    // An unknown parent becomes a placeholder folder, for example "#42", with unknown parent and
    // the node's chain as its children, so AttachOrphans can later move it under Lost.
    NODE* placeholder = MakePlaceholder(node->parentId, node);
    SetParentOfChain(node, placeholder);
    // under is still the right insertion point for parentId, because nothing changes the tree
    // between the search and this insert.
    InsertLeaf(index, placeholder, under);
    return 1;
  }
  NODE* folder = found->item;
  if (IsSelfOrAncestor(node, folder)) {
    // Damaged parent references would close a loop; such an item is kept under Lost.
    NODE* lost = FindLost(index.treeRoot);
    folder = (lost != nullptr && !IsSelfOrAncestor(node, lost)) ? lost : index.treeRoot;
    node->parentId = folder->id;
  }
  SetParentOfChain(node, folder);
  // The node's chain is put in front of the folder's existing children.
  LastOfChain(node)->next = folder->child;
  folder->child = node;
  return 1;
}

void AttachOrphans(IDINDEX& index) {
  if (index.treeRoot == nullptr) return;
  NODE* lost = FindLost(index.treeRoot);
  if (lost == nullptr) return;
  std::vector<INDEXENTRY*> pending;
  // An explicit stack visits every entry; re-linking nodes changes only NODE links, not the
  // index's shape, so the walk is not disturbed.
  if (index.root != nullptr) pending.push_back(index.root);
  while (!pending.empty()) {
    INDEXENTRY* entry = pending.back();
    pending.pop_back();
    NODE* node = entry->item;
    // Placeholders from AttachToParent meet this test; Lost itself and its ancestors are skipped
    // so that no loop is formed.
    if (node->parentId == PARENT_UNKNOWN && node->parent == nullptr && node != lost &&
        !IsSelfOrAncestor(node, lost)) {
      LinkChild(lost, node);
      node->parentId = lost->id;
    }
    if (entry->right != nullptr) pending.push_back(entry->right);
    if (entry->left != nullptr) pending.push_back(entry->left);
  }
}

// Recursive; in an AVL tree the depth grows only logarithmically with the entry count.
int IndexHeight(const IDINDEX& index) { return Height(index.root); }
