// The unread stretches a scan gets from an image's map, and the count of a
// file's bytes that lie in them, against a byte-by-byte count.
#include "engine/imaging/unread_bytes.h"

#include <gtest/gtest.h>

#include <random>

#include "engine/imaging/map_file.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tools.h"

namespace {

void WriteText(const std::string& path, const std::string& text) {
  WriteWholeFile(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

TEST(UnreadBytesTest, FromTheMapBesideTheImage) {
  TempDir dir;
  const std::string image = (dir / "disk.qvi").string();
  UNREADBYTES none = LoadUnreadBytes(image);
  EXPECT_FALSE(none.hasMap);
  EXPECT_TRUE(none.problem.empty());

  WriteText(MapPathFor(image), "0 + 1\n0 100 +\n100 10 -\n110 5 /\n115 85 +\n200 1 *\n201 9 ?\n210 90 +\n");
  UNREADBYTES loaded = LoadUnreadBytes(image);
  ASSERT_TRUE(loaded.hasMap) << loaded.problem;
  EXPECT_EQ(loaded.extents, (std::vector<BYTEEXTENT>{{100, 15}, {200, 10}}));

  WriteText(MapPathFor(image), "not a map\n");
  UNREADBYTES broken = LoadUnreadBytes(image);
  EXPECT_FALSE(broken.hasMap);
  EXPECT_NE(broken.problem.find("is not a valid map: line 1"), std::string::npos) << broken.problem;
}

TEST(UnreadBytesTest, CountsAgreeWithAByteModel) {
  std::mt19937 random(5);
  std::vector<BYTEEXTENT> unread;
  std::vector<bool> model(2000, false);
  for (std::uint64_t at = random() % 50; at < 1900; at += 1 + random() % 200) {
    std::uint64_t length = 1 + random() % 60;
    unread.push_back({at, length});
    for (std::uint64_t i = at; i < at + length; ++i) model[i] = true;
    at += length;
  }
  for (int round = 0; round < 500; ++round) {
    std::uint64_t offset = random() % 2000;
    std::uint64_t length = random() % (2000 - offset);
    std::uint64_t expected = 0;
    for (std::uint64_t i = offset; i < offset + length; ++i) expected += model[i] ? 1 : 0;
    ASSERT_EQ(UnreadBytesIn(unread, {offset, length}), expected) << offset << "+" << length;
  }
  EXPECT_EQ(UnreadBytesIn({}, {0, 100}), 0u);
}

}  // namespace
