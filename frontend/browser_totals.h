#pragma once
// The tree totals and selection totals: process-wide counts that the status
// bar, the save dialog and the extraction read. Written only on the user
// interface thread, while no operation runs.
#include <cstdint>

struct TREETOTALS {
  std::uint32_t totalFileCount = 0;
  std::uint32_t totalFolderCount = 0;  // folders below the root
  std::uint64_t totalByteCount = 0;
};

struct SELECTIONTOTALS {
  std::uint32_t selectedFileCount = 0;
  std::uint32_t selectedFolderCount = 0;  // folders below the root, like totalFolderCount
  std::uint64_t selectedByteCount = 0;
};

extern TREETOTALS treeTotals;
extern SELECTIONTOTALS selectionTotals;
