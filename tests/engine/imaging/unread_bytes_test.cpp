// The unread stretches a scan gets from an image's map: none without a map,
// every stretch not finished, and a clear problem for a map that is broken.
#include "engine/imaging/unread_bytes.h"

#include <gtest/gtest.h>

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
  EXPECT_FALSE(none.problem.has_value());

  WriteText(MapPathFor(image), "0 + 1\n0 100 +\n100 10 -\n110 5 /\n115 85 +\n200 1 *\n201 9 ?\n210 90 +\n");
  UNREADBYTES loaded = LoadUnreadBytes(image);
  ASSERT_TRUE(loaded.hasMap);
  EXPECT_FALSE(loaded.problem.has_value());
  EXPECT_EQ(loaded.extents, (std::vector<BYTEEXTENT>{{100, 15}, {200, 10}}));

  WriteText(MapPathFor(image), "not a map\n");
  UNREADBYTES broken = LoadUnreadBytes(image);
  EXPECT_FALSE(broken.hasMap);
  ASSERT_TRUE(broken.problem.has_value());
  const auto* invalid = std::get_if<problem::ImageMapInvalid>(&*broken.problem);
  ASSERT_NE(invalid, nullptr);
  EXPECT_EQ(invalid->mapPath, MapPathFor(image));
  EXPECT_EQ(invalid->reason.rfind("line 1", 0), 0u) << invalid->reason;
}

}  // namespace
