#pragma once
// Printing a recovered-item tree: the scan, list and recover commands share it.
#include <cstdint>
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
// Writes "items" (pre-order, siblings in chain order) and "totals" into the open object.
void WriteTreeJson(JsonWriter& json, const NODE* root);
// One line per item: kind, state, size and path (escaped for the terminal),
// then a totals line.
std::string TreeText(const NODE* root);
