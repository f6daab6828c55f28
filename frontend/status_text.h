#pragma once
// The texts of the two totals panes of the status bar.
#include <cstdint>
#include <string>

// "Total %7.3f KB in %u Files in %u Folders" and its MB and GB forms; the unit
// switches at 1048576 and 1073741824 bytes.
std::string TotalsText(const char* lead, std::uint64_t bytes, std::uint32_t files, std::uint32_t folders);
// Pane 1: the tree totals; pane 2: the selection totals.
std::string TreeTotalsText();
std::string SelectionTotalsText();
