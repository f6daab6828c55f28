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
// The bytes of an item's data that could not be (or cannot be) read.
using UnreadBytesFn = std::function<std::uint64_t(const NODE&)>;
// What the item's volume knows it cannot read (an image's map, a truncated image).
std::uint64_t KnownUnreadBytes(const NODE& node);

// Writes "items" (pre-order, siblings in chain order, each with its
// unreadBytes) and "totals" into the open object. With dataRead, each file
// chosen for saving whose file system has more than one way to read it says
// which it took ("dataRead").
void WriteTreeJson(JsonWriter& json, const NODE* root, const UnreadBytesFn& unread = KnownUnreadBytes,
                   bool dataRead = false);
// One line per item: kind, state, size and path (escaped for the terminal),
// then a totals line.
std::string TreeText(const NODE* root);
