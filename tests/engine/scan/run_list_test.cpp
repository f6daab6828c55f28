/*
 * Checks DecodeRunList by turning decoded runs into (cluster count, lcn) pairs. It covers
 * well-formed lists, damaged lists that stop while keeping the runs before the damage, decoding
 * onto an existing list from an offset, and offsets whose running sum leaves the int64 range.
 */
#include "engine/scan/run_list.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using Runs = std::vector<std::pair<std::uint32_t, std::int64_t>>;

// head defaults to null, so each case decodes a fresh list; the list is freed before returning, so
// only the pairs survive.
Runs Decode(const std::vector<std::uint8_t>& bytes, std::size_t offset = 0, RUN* head = nullptr) {
  DecodeRunList(bytes, offset, &head);
  Runs runs;
  for (RUN* r = head; r != nullptr; r = r->next) runs.emplace_back(r->clusterCount, r->lcn);
  FreeRunList(&head);
  return runs;
}

TEST(RunListTest, DecodesRunsAndStopsAtDamage) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    Runs runs;
  };
  // A header byte's low nibble counts the length bytes and its high nibble the signed offset
  // bytes, and each offset is added to the previous run's cluster, so 0x60 then 0xD0 (-0x30) gives
  // 0x30. A header with no offset bytes yields lcn 0 without moving the running cluster, so the
  // following +5 lands at 0x15.
  const std::vector<Case> cases = {
      {"one run", {0x21, 0x18, 0x34, 0x56, 0x00}, {{0x18, 0x5634}}},
      {"negative offset", {0x11, 0x30, 0x60, 0x11, 0x10, 0xD0, 0x00}, {{0x30, 0x60}, {0x10, 0x30}}},
      {"sparse run keeps the running cluster",
       {0x11, 0x04, 0x10, 0x01, 0x08, 0x11, 0x02, 0x05, 0x00},
       {{4, 0x10}, {8, 0}, {2, 0x15}}},
      {"three-byte offset with its top bit set", {0x31, 0x01, 0xFF, 0xFF, 0x7F, 0x31, 0x01, 0x00, 0x00, 0x80, 0x00},
       {{1, 0x7FFFFF}, {1, 0x7FFFFF - 0x800000}}},
      {"empty list", {0x00}, {}},
      {"offset field cut by the buffer's end", {0x11, 0x04, 0x10, 0x42, 0x01}, {{4, 0x10}}},
      {"length field cut by the buffer's end", {0x11, 0x04, 0x10, 0x08, 0x01, 0x02}, {{4, 0x10}}},
      {"no end marker", {0x11, 0x04, 0x10}, {{4, 0x10}}},
      {"nine length bytes", {0x11, 0x04, 0x10, 0x19, 1, 2, 3, 4, 5, 6, 7, 8, 9, 1, 0x00}, {{4, 0x10}}},
      {"length beyond 32 bits", {0x15, 0, 0, 0, 0, 1, 0x10, 0x00}, {}},
      {"eight-byte length that fits", {0x18, 5, 0, 0, 0, 0, 0, 0, 0, 0x10, 0x00}, {{5, 0x10}}},
  };
  for (const Case& c : cases) EXPECT_EQ(Decode(c.bytes), c.runs) << c.what;
}

TEST(RunListTest, AppendsToAnExistingListFromItsOffset) {
  RUN* head = new RUN{7, 70, nullptr};
  // Decoding starts at offset 2, past the two filler bytes, and appends after the existing run
  // rather than replacing it.
  DecodeRunList(std::vector<std::uint8_t>{0xEE, 0xEE, 0x11, 0x02, 0x05, 0x00}, 2, &head);
  ASSERT_NE(head->next, nullptr);
  EXPECT_EQ(head->clusterCount, 7u);
  EXPECT_EQ(head->next->clusterCount, 2u);
  EXPECT_EQ(head->next->lcn, 5);  // a new list's running cluster starts at 0
  EXPECT_EQ(head->next->next, nullptr);
  FreeRunList(&head);
  EXPECT_EQ(head, nullptr);
}

TEST(RunListTest, HostileOffsetsWrapInsteadOfOverflowing) {
  // Header 0x81 means one length byte and eight offset bytes, and each offset is INT64_MAX, so the
  // second sum exceeds the int64 range; only the first value and the count are checked.
  std::vector<std::uint8_t> bytes{0x81, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F,
                                  0x81, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x00};
  Runs runs = Decode(bytes);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].second, INT64_MAX);
}

}  // namespace
