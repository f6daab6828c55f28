#pragma once
// The check marks of the result browser, without any widget: the rules that
// keep the checked bytes of the NODE tree and the folder tree's check images
// consistent when the user checks an item in the folder tree or in the
// contents list, and the selection totals walk.
//
// A folder's checked byte is 1 when the folder itself or anything below it is
// checked; whether it is fully or partly selected shows only in its image.
// An image of CHECK_CHECKED always means that everything below the folder is
// checked, so "Root" shows it exactly when Save All Files would save all.
#include <cstdint>

#include "engine/volume/node.h"
#include "frontend/folder_table.h"

// Checks or unchecks the folder of a tree item (a click on its check image or
// Space), its whole subtree and its ancestors, and recomputes the selection
// totals.
void CheckTreeItem(FolderTable& table, std::uint32_t item);

// Checks or unchecks one row of the contents list, which shows the children of
// currentFolder's NODE, updates the tree side and recomputes the totals.
void CheckListItem(FolderTable& table, std::uint32_t currentFolder, NODE* node);

// The state of currentFolder's contents after node changed: CHECK_CHECKED when
// every child is fully checked, CHECK_UNCHECKED when none is checked, else
// CHECK_PARTLY. A child folder that shows the partly image counts as partly.
std::uint8_t SiblingState(const FolderTable& table, std::uint32_t currentFolder, const NODE* node);

// The tree side of a change in the list.
void ApplyListChangeToTree(FolderTable& table, std::uint32_t currentFolder, NODE* node, std::uint8_t siblingState);

// From item up to "Root": marks each folder checked and shows it checked or,
// when state is partly or a child is not fully checked, partly checked.
void ApplyAfterCheck(FolderTable& table, std::uint32_t item, std::uint8_t state);
// From item up to "Root": each folder stays checked (partly image) while any
// child is checked, otherwise it becomes unchecked.
void ApplyAfterUncheck(FolderTable& table, std::uint32_t item);

// Gives every NODE below node (not node itself) the checked byte value.
void SetSubtreeChecked(NODE* node, std::uint8_t value);

// Recounts selectionTotals over the whole tree from root (root included).
void RecomputeSelectionTotals(const NODE* root);

// Enabling rules of the save commands.
bool SaveSelectedEnabled(const FolderTable& table, const NODE* root);
bool SaveAllEnabled(const FolderTable& table, const NODE* root);
