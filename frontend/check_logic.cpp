/*
 * Keeps NODE checked bytes and the folder table's check images in step after a click in the tree
 * or the list. Both entry points flip one node, set its subtree, walk its ancestors through
 * ApplyAfterCheck or ApplyAfterUncheck, and then recount selectionTotals from the root. The walks
 * read child images back, so the images below must be set before the ancestors are walked.
 */
#include "frontend/check_logic.h"

#include <vector>

#include "frontend/browser_totals.h"

namespace {

bool AnyChildChecked(const NODE* folder) {
  for (const NODE* child = folder->child; child != nullptr; child = child->next) {
    if (child->checked != 0) return true;
  }
  return false;
}

// A child that is not checked, or a child folder that shows only a part of
// its contents checked, keeps its parent from being fully checked.
bool HasChildNotFullyChecked(const FolderTable& table, std::uint32_t item) {
  for (const NODE* child = table.Node(item)->child; child != nullptr; child = child->next) {
    if (child->checked == 0) return true;
  }
  // NODE children cover files and folders, but only the table's child rows carry images, so this
  // loop catches subfolders that are checked yet partly.
  for (std::uint32_t row = 0; row < table.ChildCount(item); ++row) {
    if (table.Image(table.Child(item, row)) == CHECK_PARTLY) return true;
  }
  return false;
}

void UpdateAncestorsChecked(NODE* node, std::uint8_t value) {
  for (NODE* ancestor = node->parent; ancestor != nullptr; ancestor = ancestor->parent) {
    // On check every ancestor is simply marked; on uncheck each keeps 1 only while some child is
    // still checked, and walking upward lets each level see its child already updated.
    ancestor->checked = value != 0 ? 1 : (AnyChildChecked(ancestor) ? 1 : 0);
  }
}

}  // namespace

// Walks sibling chains and keeps only the first child of each folder on the
// stack, so the stack grows with the number of folders, not of files.
void SetSubtreeChecked(NODE* node, std::uint8_t value) {
  std::vector<NODE*> chains;
  if (node->child != nullptr) chains.push_back(node->child);
  while (!chains.empty()) {
    NODE* chain = chains.back();
    chains.pop_back();
    for (NODE* next = chain; next != nullptr; next = next->next) {
      next->checked = value;
      if (next->child != nullptr) chains.push_back(next->child);
    }
  }
}

void ApplyAfterCheck(FolderTable& table, std::uint32_t item, std::uint8_t state) {
  for (; item != NO_FOLDER_ITEM; item = table.Parent(item)) {
    table.Node(item)->checked = 1;
    // Once state is partly it stays partly for every ancestor above, since a partly child makes
    // its parent partly.
    state = (state == CHECK_PARTLY || HasChildNotFullyChecked(table, item)) ? CHECK_PARTLY : CHECK_CHECKED;
    table.SetImage(item, state);
  }
}

void ApplyAfterUncheck(FolderTable& table, std::uint32_t item) {
  for (; item != NO_FOLDER_ITEM; item = table.Parent(item)) {
    const bool any = AnyChildChecked(table.Node(item));
    table.Node(item)->checked = any ? 1 : 0;
    table.SetImage(item, any ? CHECK_PARTLY : CHECK_UNCHECKED);
  }
}

void CheckTreeItem(FolderTable& table, std::uint32_t item) {
  NODE* node = table.Node(item);
  const std::uint8_t value = node->checked == 0 ? 1 : 0;
  node->checked = value;
  // Images and NODE bytes below are set separately, both before the ancestors are walked.
  table.SetSubtreeImage(item, value != 0 ? CHECK_CHECKED : CHECK_UNCHECKED);
  SetSubtreeChecked(node, value);
  UpdateAncestorsChecked(node, value);

  // Every child now holds value. A checked folder with children takes the first branch. An empty
  // checked folder reaches the last branch, where ApplyAfterUncheck still shows the parent partly
  // because node's byte is 1.
  std::uint32_t childCount = 0;
  std::uint32_t uncheckedCount = 0;
  for (const NODE* child = node->child; child != nullptr; child = child->next) {
    ++childCount;
    if (child->checked == 0) ++uncheckedCount;
  }
  const std::uint32_t parent = table.Parent(item);
  if (parent != NO_FOLDER_ITEM) {
    if (childCount > 0 && uncheckedCount == 0) {
      ApplyAfterCheck(table, parent, CHECK_CHECKED);
    } else if (uncheckedCount > 0 && uncheckedCount < childCount) {
      ApplyAfterCheck(table, parent, CHECK_PARTLY);
    } else {
      ApplyAfterUncheck(table, parent);
    }
  }
  RecomputeSelectionTotals(table.Node(ROOT_ITEM));
}

std::uint8_t SiblingState(const FolderTable& table, std::uint32_t currentFolder, const NODE* node) {
  std::uint32_t count = 0;
  std::uint32_t uncheckedCount = 0;
  for (const NODE* sibling = node->parent != nullptr ? node->parent->child : node; sibling != nullptr;
       sibling = sibling->next) {
    ++count;
    if (sibling->checked == 0) ++uncheckedCount;
  }
  // For three siblings with one unchecked the result is partly; with none unchecked, the images of
  // the child folders decide.
  if (uncheckedCount == count) return CHECK_UNCHECKED;
  if (uncheckedCount > 0) return CHECK_PARTLY;
  // node itself becomes fully checked or unchecked with its subtree; the
  // other folders show what they hold.
  for (std::uint32_t row = 0; row < table.ChildCount(currentFolder); ++row) {
    const std::uint32_t child = table.Child(currentFolder, row);
    if (table.Node(child) != node && table.Image(child) == CHECK_PARTLY) return CHECK_PARTLY;
  }
  return CHECK_CHECKED;
}

void ApplyListChangeToTree(FolderTable& table, std::uint32_t currentFolder, NODE* node, std::uint8_t siblingState) {
  // When node has its own tree item, that item's images follow node and the walk starts at
  // currentFolder; otherwise only currentFolder's image is set here and the walk starts at its
  // parent.
  const std::uint32_t item = table.FindChildItem(currentFolder, node);
  if (item != NO_FOLDER_ITEM) {
    table.SetSubtreeImage(item, node->checked != 0 ? CHECK_CHECKED : CHECK_UNCHECKED);
    if (node->checked != 0) {
      ApplyAfterCheck(table, currentFolder, siblingState);
    } else {
      ApplyAfterUncheck(table, currentFolder);
    }
    return;
  }
  table.SetImage(currentFolder, siblingState);
  const std::uint32_t parent = table.Parent(currentFolder);
  // Partly and checked both keep currentFolder's byte at 1, since that byte marks anything checked
  // below it.
  if (siblingState == CHECK_UNCHECKED) {
    table.Node(currentFolder)->checked = 0;
    if (parent != NO_FOLDER_ITEM) ApplyAfterUncheck(table, parent);
  } else {
    table.Node(currentFolder)->checked = 1;
    if (parent != NO_FOLDER_ITEM) ApplyAfterCheck(table, parent, siblingState);
  }
}

void CheckListItem(FolderTable& table, std::uint32_t currentFolder, NODE* node) {
  const std::uint8_t value = node->checked == 0 ? 1 : 0;
  node->checked = value;
  // Runs after node's byte flips but before its subtree is set, reading only sibling bytes and
  // table images.
  const std::uint8_t siblingState = SiblingState(table, currentFolder, node);
  ApplyListChangeToTree(table, currentFolder, node, siblingState);
  if (node->IsFolder()) SetSubtreeChecked(node, value);
  RecomputeSelectionTotals(table.Node(ROOT_ITEM));
}

void RecomputeSelectionTotals(const NODE* root) {
  // Reset first, since the walk only adds.
  selectionTotals = {};
  // The root is not a folder the person chose: counting it would show one
  // folder more than they checked, and more than the tree totals hold.
  std::vector<const NODE*> chains;
  if (root != nullptr && root->child != nullptr) chains.push_back(root->child);
  while (!chains.empty()) {
    const NODE* chain = chains.back();
    chains.pop_back();
    for (const NODE* node = chain; node != nullptr; node = node->next) {
      if (node->checked == 1) {
        if (node->IsFolder()) {
          ++selectionTotals.selectedFolderCount;
        } else {
          ++selectionTotals.selectedFileCount;
          // Only files add bytes.
          selectionTotals.selectedByteCount += node->size;
        }
      }
      if (node->child != nullptr) chains.push_back(node->child);
    }
  }
}

bool SaveSelectedEnabled(const FolderTable& table, const NODE* root) {
  // Save Selected needs something checked under the root; Save All needs the root fully checked,
  // which by the image rule means everything is.
  return root != nullptr && root->child != nullptr && !table.Empty() && table.Image(ROOT_ITEM) != CHECK_UNCHECKED;
}

bool SaveAllEnabled(const FolderTable& table, const NODE* root) {
  return root != nullptr && root->child != nullptr && !table.Empty() && table.Image(ROOT_ITEM) == CHECK_CHECKED;
}
