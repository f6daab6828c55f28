#pragma once
// Printing a recovered-item tree: the scan, list and recover commands share it.
#include <cstdint>
#include <functional>
#include <string>

#include "cli/json_writer.h"
#include "engine/volume/node.h"

struct TreeTotals {
  std::uint64_t files = 0;
  std::uint64_t folders = 0;
  std::uint64_t bytes = 0;
};

// "YYYY-MM-DD" of an MS-DOS date; empty for 0.
std::string DosDateText(std::uint16_t dosDate);
// Counts the files, folders and file bytes below root (root itself not counted).
TreeTotals CountTree(const NODE* root);
// The bytes of an item's data that a save writes as zeros because they could
// not be read or found.
using UnreadCount = std::function<std::uint64_t(const NODE&)>;
// What the item's stream says it cannot read or locate, found without reading
// the data; 0 for folders and items whose source is not open.
std::uint64_t ItemUnreadBytes(const NODE& item);
// Writes "items" (pre-order, siblings in chain order) and "totals" into the
// open object; each item's "unreadBytes" (and their sum in "totals") comes
// from unread.
void WriteTreeJson(JsonWriter& json, const NODE* root, const UnreadCount& unread = ItemUnreadBytes);
// One line per item: kind, state, size and path (escaped for the terminal),
// then a totals line.
std::string TreeText(const NODE* root);
