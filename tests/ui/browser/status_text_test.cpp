/*
 * Tests the status-bar text built from byte, file and folder counts: where the unit changes, and
 * that each pane reads its own global totals.
 */
#include "frontend/status_text.h"

#include <gtest/gtest.h>

#include "frontend/browser_totals.h"

namespace {

// 1048575 / 1024 = 1023.999 KB, and 1048576 is the first value shown in MB. The maximum 2^64 − 1
// bytes shows as 2^34 = 17179869184 GB.
TEST(StatusTextTest, UnitSwitchesAtExactlyOneMebibyteAndOneGibibyte) {
  const struct {
    std::uint64_t bytes;
    const char* text;
  } cases[] = {
      {0, "Total   0.000 KB in 2 Files in 3 Folders"},
      {1048575, "Total 1023.999 KB in 2 Files in 3 Folders"},
      {1048576, "Total   1.000 MB in 2 Files in 3 Folders"},
      {1073741823, "Total 1024.000 MB in 2 Files in 3 Folders"},
      {1073741824, "Total   1.000 GB in 2 Files in 3 Folders"},
      {0xFFFFFFFFFFFFFFFFULL, "Total 17179869184.000 GB in 2 Files in 3 Folders"},
  };
  for (const auto& c : cases) EXPECT_EQ(TotalsText("Total", c.bytes, 2, 3), c.text) << c.bytes;
}

TEST(StatusTextTest, PanesReadTheirOwnTotals) {
  // Fields in order: files, folders, bytes. 1536 bytes is 1.500 KB.
  treeTotals = {0xFFFFFFFF, 7, 0};
  selectionTotals = {1, 3, 1536};
  EXPECT_EQ(TreeTotalsText(), "Total   0.000 KB in 4294967295 Files in 7 Folders");
  EXPECT_EQ(SelectionTotalsText(), "Selected   1.500 KB in 1 Files in 3 Folders");
}

}  // namespace
