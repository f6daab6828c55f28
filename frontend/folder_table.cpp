#include "frontend/folder_table.h"

#include "frontend/browser_totals.h"

void FolderTable::Clear() {
  entries_.clear();
  entries_.shrink_to_fit();
}

// Breadth-first: the entries of one folder's child folders are appended
// together while that folder is visited, in chain order.
void FolderTable::Rebuild(NODE* root) {
  Clear();
  treeTotals = {};
  if (root == nullptr) return;
  entries_.push_back({root, NO_FOLDER_ITEM, 0, 0, CHECK_UNCHECKED, 0});
  for (std::uint32_t item = 0; item < entries_.size(); ++item) {
    entries_[item].firstChild = Size();
    std::uint32_t childFolders = 0;
    for (NODE* child = entries_[item].node->child; child != nullptr; child = child->next) {
      if (child->IsFolder()) {
        entries_.push_back({child, item, 0, 0, CHECK_UNCHECKED, 0});
        ++childFolders;
        ++treeTotals.totalFolderCount;
      } else {
        ++treeTotals.totalFileCount;
        treeTotals.totalByteCount += child->size;
      }
    }
    entries_[item].childCount = childFolders;
  }
  entries_.shrink_to_fit();
  ComputeImagesBottomUp();
}

// Each folder shows what lies below it: nothing checked, everything checked or
// a part. A folder without any children shows its own checked byte. Children
// come after their parent in the table, so one backward pass sees every child
// folder before its parent.
void FolderTable::ComputeImagesBottomUp() {
  enum : std::uint8_t { ANY = 1, ALL = 2 };
  std::vector<std::uint8_t> marks(entries_.size(), 0);
  for (std::uint32_t item = Size(); item-- > 0;) {
    const NODE* folder = entries_[item].node;
    std::uint8_t mark = ALL;
    std::uint32_t nextChildItem = entries_[item].firstChild;
    for (const NODE* child = folder->child; child != nullptr; child = child->next) {
      std::uint8_t childMark = child->checked != 0 ? (ANY | ALL) : 0;
      if (child->IsFolder()) childMark = marks[nextChildItem++];
      if ((childMark & ANY) != 0) mark |= ANY;
      if ((childMark & ALL) == 0) mark &= ~ALL;
    }
    if (folder->child == nullptr) mark = folder->checked != 0 ? (ANY | ALL) : 0;
    marks[item] = mark;
    entries_[item].image = (mark & ANY) == 0 ? CHECK_UNCHECKED : (mark & ALL) != 0 ? CHECK_CHECKED : CHECK_PARTLY;
  }
}

std::uint32_t FolderTable::Row(std::uint32_t item) const {
  const std::uint32_t parent = entries_[item].parent;
  return parent == NO_FOLDER_ITEM ? 0 : item - entries_[parent].firstChild;
}

void FolderTable::SetSubtreeImage(std::uint32_t item, std::uint8_t image) {
  std::vector<std::uint32_t> pending{item};
  while (!pending.empty()) {
    const std::uint32_t next = pending.back();
    pending.pop_back();
    entries_[next].image = image;
    for (std::uint32_t row = 0; row < entries_[next].childCount; ++row) pending.push_back(Child(next, row));
  }
}

std::uint32_t FolderTable::FindChildItem(std::uint32_t parent, const NODE* node) const {
  for (std::uint32_t row = 0; row < entries_[parent].childCount; ++row) {
    if (entries_[Child(parent, row)].node == node) return Child(parent, row);
  }
  return NO_FOLDER_ITEM;
}

std::uint32_t FolderTable::FindItem(const NODE* node) const {
  for (std::uint32_t item = 0; item < Size(); ++item) {
    if (entries_[item].node == node) return item;
  }
  return NO_FOLDER_ITEM;
}
