// Map files as GNU ddrescue writes them and as damage leaves them: a valid
// map reads back into the same blocks and status line it was written from,
// and every broken variant is refused with the line that is wrong.
#include "engine/imaging/map_format.h"

#include <gtest/gtest.h>

namespace {

// The example of ddrescue's manual, comments and all.
constexpr const char* kDdrescueMap =
    "# Mapfile. Created by GNU ddrescue version 1.27\n"
    "# Command line: ddrescue -d -c18 /dev/fd0 fdimage mapfile\n"
    "# current_pos  current_status  current_pass\n"
    "0x00120000     ?               1\n"
    "#      pos        size  status\n"
    "0x00000000  0x00117000  +\n"
    "0x00117000  0x00000200  -\n"
    "0x00117200  0x00001000  /\n"
    "0x00118200  0x00007E00  *\n"
    "0x00120000  0x00048000  ?\n";

TEST(MapFormatTest, ReadsDdrescuesMapAndWritesItBackTheSame) {
  MAPPARSE parsed = ParseRescueMap(kDdrescueMap);
  ASSERT_TRUE(parsed.map) << parsed.error;
  const RescueMap& map = *parsed.map;
  EXPECT_EQ(map.Size(), 0x168000u);
  EXPECT_EQ(map.position, 0x120000u);
  EXPECT_EQ(map.phase, RescuePhase::Copying);
  EXPECT_EQ(map.pass, 1);
  std::vector<MAPBLOCK> blocks = map.Blocks();
  ASSERT_EQ(blocks.size(), 5u);
  EXPECT_EQ(blocks[1].extent, (BYTEEXTENT{0x117000, 0x200}));
  EXPECT_EQ(blocks[1].status, BlockStatus::Bad);
  EXPECT_EQ(blocks[3].status, BlockStatus::NonTrimmed);

  std::string written = FormatRescueMap(map, {"a comment"});
  EXPECT_EQ(written.rfind("# a comment\n", 0), 0u);
  MAPPARSE again = ParseRescueMap(written);
  ASSERT_TRUE(again.map) << again.error;
  EXPECT_EQ(FormatRescueMap(*again.map, {}), FormatRescueMap(map, {}));
  // Line for line as ddrescue writes them, comments apart.
  EXPECT_NE(written.find("\n0x00120000     ?               1\n"), std::string::npos) << written;
  EXPECT_NE(written.find("\n0x00117000  0x00000200  -\n"), std::string::npos) << written;
}

TEST(MapFormatTest, AcceptsTheLiteralsAndLayoutsOfHandEditedMaps) {
  struct Case {
    const char* text;
    std::uint64_t size;
    int pass;
  };
  const Case cases[] = {
      {"10 + \n0 10 +\n", 10, 1},                                         // decimal, no pass
      {"0 - 3\n0 010 -\n010 0x8 +\n", 16, 3},                             // octal and hex
      {"\n  # only a comment\n0x0\t*\t2 # after blanks\n0 1 *\n", 1, 2},  // tabs, comments, blank lines
      {"0 ?\r\n0 5 ?\r\n5 5 ?\r\n", 10, 1},                               // CRLF; neighbours with one status join
      {"0 + 1\n", 0, 1},                                                  // no blocks: an empty source
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    MAPPARSE parsed = ParseRescueMap(c.text);
    ASSERT_TRUE(parsed.map) << parsed.error;
    EXPECT_EQ(parsed.map->Size(), c.size);
    EXPECT_EQ(parsed.map->pass, c.pass);
  }
  EXPECT_EQ(ParseRescueMap("0 ?\n0 5 ?\n5 5 ?\n").map->BlockCount(), 1u);
}

TEST(MapFormatTest, RefusesBrokenMapsNamingTheLine) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"", "no status line"},
      {"# nothing but comments\n", "no status line"},
      {"0x10 X 1\n", "line 1: expected position, phase and pass"},
      {"0 + 0\n", "line 1: expected position, phase and pass"},    // passes count from 1
      {"0 + 0x2\n", "line 1: expected position, phase and pass"},  // the pass is decimal
      {"0 + 1 9\n", "line 1: expected position, phase and pass"},
      {"0 +\n0 10\n", "line 2: expected offset, length and status"},
      {"0 +\n0 10 x\n", "line 2: expected offset, length and status"},
      {"0 +\n0 10 ++\n", "line 2: expected offset, length and status"},
      {"0 +\n0 1O +\n", "line 2: expected offset, length and status"},  // a letter O
      {"0 +\n-1 10 +\n", "line 2: expected offset, length and status"},
      {"0 +\n0 099 +\n", "line 2: expected offset, length and status"},                  // 9 is no octal digit
      {"0 +\n0 0x10000000000000000 +\n", "line 2: expected offset, length and status"},  // 2^64
      {"0 +\n0 10 +#\n", "line 2: expected offset, length and status"},
      {"0 +\n1 10 +\n", "line 2: block does not start where the one before ends"},
      {"0 +\n0 10 +\n5 10 -\n", "line 3: block does not start where the one before ends"},   // overlap
      {"0 +\n0 10 +\n20 10 -\n", "line 3: block does not start where the one before ends"},  // gap
      {"0 +\n0 0 +\n", "line 2: bad block length"},
      {"0 +\n0 0xFFFFFFFFFFFFFFFF +\n0xFFFFFFFFFFFFFFFF 1 +\n", "line 3: bad block length"},
      {"11 +\n0 10 +\n", "position lies beyond the last block"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    MAPPARSE parsed = ParseRescueMap(c.text);
    EXPECT_FALSE(parsed.map);
    EXPECT_EQ(parsed.error, c.error);
  }
}

}  // namespace
