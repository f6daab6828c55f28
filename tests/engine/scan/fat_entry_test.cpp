#include "engine/filesystems/volume_opening.h"
#include "engine/scan/fat_entry.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/scan/fat_chain.h"
#include "engine/scan/item_copy.h"
#include "engine/volume/volume.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tools.h"

namespace {

TEST(FatEntryTest, Fat12PacksTwoEntriesInThreeBytes) {
  // Entries 0xFF8, 0xFFF, 0x003, 0x004, 0xFFF, 0x123 packed in pairs.
  const std::uint8_t fat[] = {0xF8, 0xFF, 0xFF, 0x03, 0x40, 0x00, 0xFF, 0x3F, 0x12};
  const std::uint32_t expected[] = {0xFF8, 0xFFF, 0x003, 0x004, 0xFFF, 0x123};
  for (std::uint32_t n = 0; n < 6; ++n) EXPECT_EQ(ReadFatEntry(fat, 12, n), expected[n]) << n;
  EXPECT_FALSE(ReadFatEntry(fat, 12, 6).has_value());  // would start at byte 9
  EXPECT_FALSE(ReadFatEntry(ByteSpan(fat, 8), 12, 5).has_value());  // its high half is past the end
}

TEST(FatEntryTest, WiderEntriesAndTheirBounds) {
  const std::uint8_t fat[] = {0xF8, 0xFF, 0xFF, 0x0F, 0x05, 0x00, 0x00, 0xF0};
  EXPECT_EQ(ReadFatEntry(fat, 16, 1), 0x0FFFu);
  EXPECT_EQ(ReadFatEntry(fat, 16, 3), 0xF000u);
  EXPECT_EQ(ReadFatEntry(fat, 32, 1), 0xF0000005u);  // all 32 bits kept
  EXPECT_FALSE(ReadFatEntry(fat, 32, 2).has_value());
  EXPECT_FALSE(ReadFatEntry(fat, 8, 0).has_value());
  EXPECT_EQ(FatMaxClusterValue(12), 0xFF6u);
  EXPECT_EQ(FatMaxClusterValue(16), 0xFFF6u);
}

// The 32-byte root entry whose 11-byte short name is name.
std::optional<ByteSpan> RootEntry(ByteSpan root, const char* name) {
  for (std::size_t at = 0; at + 32 <= root.size(); at += 32) {
    if (std::equal(name, name + 11, root.begin() + static_cast<std::ptrdiff_t>(at))) return root.subspan(at, 32);
  }
  return std::nullopt;
}

// The engine's own walk over a real floppy: the third file fills the hole
// the first left and goes on after the second, so its chain jumps, and it is
// long enough to pass entry 341, which straddles two FAT sectors.
TEST(FatEntryTest, ReadsAFragmentedFileOfARealFat12VolumeWhole) {
  if (!HaveTool("mkfs.vfat") || !HaveTool("mcopy")) GTEST_SKIP() << "needs dosfstools and mtools";
  TempDir dir;
  std::filesystem::path image = dir / "floppy.img";
  MakeSparseFile(image, 1440 * 1024);
  MustRun({"mkfs.vfat", "-F", "12", image.string()});
  WriteWholeFile(dir / "a", SeededBytes(5000, 1));
  WriteWholeFile(dir / "b", SeededBytes(3000, 2));
  std::vector<std::uint8_t> content = SeededBytes(200000, 3);
  WriteWholeFile(dir / "c", content);
  MustRun({"mcopy", "-i", image.string(), (dir / "a").string(), "::A.BIN"});
  MustRun({"mcopy", "-i", image.string(), (dir / "b").string(), "::B.BIN"});
  MustRun({"mdel", "-i", image.string(), "::A.BIN"});
  MustRun({"mcopy", "-i", image.string(), (dir / "c").string(), "::C.BIN"});

  const SourceView device(std::shared_ptr<platform::SourceDevice>(platform::OpenSourceDevice(image.string()).device));
  std::unique_ptr<Volume> volume = OpenVolumeAt(device, 0);
  ASSERT_NE(volume, nullptr);
  const VOLUMEGEOMETRY& v = volume->Geometry();
  ASSERT_EQ(v.fileSystemKind, FS_FAT12);
  EXPECT_EQ(v.rootEntries, 224);
  std::vector<std::uint8_t> root(FatRootDirectorySectors(v) * std::size_t{v.bytesPerSector});
  ASSERT_TRUE(volume->ReadSectors(root, v.dataSector).Clean());
  std::optional<ByteSpan> entry = RootEntry(root, "C       BIN");
  ASSERT_TRUE(entry.has_value());
  NODE c{};
  c.id = Le16(*entry, 0x1A);
  c.size = Le32(*entry, 0x1C);
  const std::vector<std::uint32_t> chain = BuildClusterChain(*volume, c.id);
  EXPECT_EQ(chain.size(), (content.size() + 511) / 512);
  EXPECT_TRUE(std::adjacent_find(chain.begin(), chain.end(), [](auto a, auto b) { return b != a + 1; }) != chain.end());
  EXPECT_TRUE(std::find(chain.begin(), chain.end(), 341u) != chain.end());
  MemorySink sink;
  EXPECT_TRUE(CopyItemData(*volume, c, sink).unread.Clean());
  EXPECT_EQ(sink.Bytes(), content);
}

}  // namespace
