#pragma once
// The recovered-item tree: creation of the fixed nodes, locations, pruning and
// freeing. Every walk here uses an explicit stack, so a tree as deep as a
// damaged disk can make it never exhausts the call stack.
#include <cstdint>
#include <string_view>

#include "engine/volume/node.h"

inline constexpr std::uint32_t LOST_ID = 0;
inline constexpr std::uint32_t NTFS_ROOT_ID = 5;

// A zeroed node.
NODE* NewNode();
// Sets name, cut to MAX_NAME_LENGTH characters.
void SetNodeName(NODE& node, std::u16string_view name);
// Frees one node with its name and location list; its children must be gone.
void FreeNode(NODE* node);

void AddLocation(NODE* node, std::uint64_t firstSector, std::uint16_t attributeOffset);
std::size_t LocationCount(const NODE& node);

// Makes root "." (id and parentId = rootId, flags 3) with Lost (id 0, flags 2) as its only child.
NODE* CreateRootAndLost(std::uint32_t rootId);
// Lost is the root's last child while a scan runs; null when there is none.
NODE* FindLost(NODE* root);

// Links child at the head of folder's children.
void LinkChild(NODE* folder, NODE* child);
// Removes node from its parent's child chain; node keeps its own subtree.
void UnlinkNode(NODE* node);
// True when candidate is node itself or one of node's ancestors.
bool IsSelfOrAncestor(const NODE* candidate, const NODE* node);

// What is checked below root (root itself not counted): the checked items,
// files and folders, and the bytes of the checked files.
struct CHECKEDTOTALS {
  std::uint64_t items = 0;
  std::uint64_t fileBytes = 0;
};
CHECKEDTOTALS CountChecked(const NODE* root);

// Leaves in root's subtree only deleted files and the folders on the way to them.
void PruneTree(NODE* folder);
// Frees every descendant of folder; folder->child becomes null. Returns 1.
int FreeSubtree(NODE* folder);
// Frees a whole tree, root included.
void FreeTree(NODE* root);
