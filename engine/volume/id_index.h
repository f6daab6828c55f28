#pragma once
// The id index: an AVL tree over the folders of a scan, keyed by id, so the
// NTFS scan can hang every record under its parent whatever order it meets
// them in. It belongs to the scan that builds it and references nodes without
// owning them.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/volume/node.h"

struct INDEXENTRY {
  std::int8_t balance = 0;  // +1 left subtree taller, -1 right taller, 0 level
  NODE* item = nullptr;
  INDEXENTRY* parent = nullptr;
  INDEXENTRY* left = nullptr;   // smaller ids
  INDEXENTRY* right = nullptr;  // larger ids
};

// The entries and their storage. Entries come from fixed blocks, so building an
// index of millions of folders costs one allocation per block, not per entry.
struct IDINDEX {
  INDEXENTRY* root = nullptr;
  std::vector<std::unique_ptr<INDEXENTRY[]>> blocks;
  std::size_t usedInLastBlock = 0;
  NODE* treeRoot = nullptr;  // the item tree this index serves; Lost is its last child
};

// Makes index a new index holding the tree's root and Lost.
void StartIndex(IDINDEX& index, NODE* treeRoot);
// The node already indexed under node's id, or node itself after entering it.
NODE* IndexInsertOrGet(IDINDEX& index, NODE* node);
// The indexed node with this id, or null.
NODE* IndexFind(const IDINDEX& index, std::uint32_t id);
// Hangs node (with its sibling chain through next) under the folder whose id is
// its parentId, making a "#<id>" placeholder folder when there is none. Returns 1.
int AttachToParent(IDINDEX& index, NODE* node);
// Puts every unattached indexed folder whose parentId is unknown under Lost.
void AttachOrphans(IDINDEX& index);
// Height of the index (for tests of its balance).
int IndexHeight(const IDINDEX& index);
