/*
 * Formats the status bar's totals panes from the shared treeTotals and selectionTotals.
 * FolderTable::Rebuild fills treeTotals.
 */
#include "frontend/status_text.h"

#include <cstdio>

#include "frontend/browser_totals.h"


std::string TotalsText(const char* lead, std::uint64_t bytes, std::uint32_t files, std::uint32_t folders) {
  const char* unit = "KB";
  double divisor = 1024.0;
  // For example, 1572864 bytes is at least 0x100000, so it shows "1.500 MB". Anything below 1 MiB
  // stays in KB, so 512 bytes shows "0.500 KB".
  if (bytes >= 0x40000000ULL) {
    unit = "GB";
    divisor = 1073741824.0;
  } else if (bytes >= 0x100000ULL) {
    unit = "MB";
    divisor = 1048576.0;
  }
  char text[160];
  std::snprintf(text, sizeof text, "%s %7.3f %s in %u Files in %u Folders", lead,
                static_cast<double>(bytes) / divisor, unit, files, folders);
  return text;
}

std::string TreeTotalsText() {
  return TotalsText("Total", treeTotals.totalByteCount, treeTotals.totalFileCount, treeTotals.totalFolderCount);
}

std::string SelectionTotalsText() {
  return TotalsText("Selected", selectionTotals.selectedByteCount, selectionTotals.selectedFileCount,
                    selectionTotals.selectedFolderCount);
}
