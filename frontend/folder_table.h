#pragma once
// The folder tree's items, kept beside the NODE tree instead of inside it.
//
// Design note: the table holds one entry per folder, in breadth-first order,
// so the child folders of any folder sit next to each other and a child's row
// is its distance from its first sibling. That gives the tree model constant
// time row and parent lookups with no per-item allocations: an entry is 24
// bytes, and files (the bulk of a scan) have no entry at all. Entry 0 is
// "Root" and stands for the item tree's root NODE. The check image and the
// bold mark are view state and live here, never in the NODE.
#include <cstdint>
#include <vector>

#include "engine/volume/node.h"

// Check images of the folder tree (0 is not used).
enum CheckImage : std::uint8_t {
  CHECK_UNCHECKED = 1,
  CHECK_CHECKED = 2,
  CHECK_PARTLY = 3,
};

inline constexpr std::uint32_t NO_FOLDER_ITEM = 0xFFFFFFFF;
inline constexpr std::uint32_t ROOT_ITEM = 0;

class FolderTable {
 public:
  // Makes one entry per folder under root (root itself is entry 0) and gives
  // each its check image from the checked bytes below it. A null root empties
  // the table.
  void Rebuild(NODE* root);
  void Clear();

  std::uint32_t Size() const { return static_cast<std::uint32_t>(entries_.size()); }
  bool Empty() const { return entries_.empty(); }
  NODE* Node(std::uint32_t item) const { return entries_[item].node; }
  // NO_FOLDER_ITEM for "Root".
  std::uint32_t Parent(std::uint32_t item) const { return entries_[item].parent; }
  std::uint32_t ChildCount(std::uint32_t item) const { return entries_[item].childCount; }
  std::uint32_t Child(std::uint32_t item, std::uint32_t row) const { return entries_[item].firstChild + row; }
  // Position of item among its parent's child items; 0 for "Root".
  std::uint32_t Row(std::uint32_t item) const;

  std::uint8_t Image(std::uint32_t item) const { return entries_[item].image; }
  void SetImage(std::uint32_t item, std::uint8_t image) { entries_[item].image = image; }
  // Gives item and every item below it the same image.
  void SetSubtreeImage(std::uint32_t item, std::uint8_t image);
  bool Bold(std::uint32_t item) const { return entries_[item].bold != 0; }
  void SetBold(std::uint32_t item, bool bold) { entries_[item].bold = bold ? 1 : 0; }

  // The direct child item of parent whose data is node; NO_FOLDER_ITEM if none.
  std::uint32_t FindChildItem(std::uint32_t parent, const NODE* node) const;
  // The item whose data is node, anywhere in the tree; NO_FOLDER_ITEM if none.
  std::uint32_t FindItem(const NODE* node) const;

 private:
  struct Entry {
    NODE* node;
    std::uint32_t parent;
    std::uint32_t firstChild;
    std::uint32_t childCount;
    std::uint8_t image;
    std::uint8_t bold;
  };
  void ComputeImagesBottomUp();

  std::vector<Entry> entries_;
};
