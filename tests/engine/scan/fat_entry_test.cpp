#include "engine/scan/fat_entry.h"

#include <gtest/gtest.h>

#include <fstream>

#include "engine/volume/fat_bpb.h"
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

TEST(FatEntryTest, FollowsAFragmentedChainOfARealFat12Volume) {
  if (!HaveTool("mkfs.vfat") || !HaveTool("mcopy")) GTEST_SKIP() << "needs dosfstools and mtools";
  TempDir dir;
  std::filesystem::path image = dir / "floppy.img";
  MakeSparseFile(image, 1440 * 1024);
  MustRun({"mkfs.vfat", "-F", "12", image.string()});
  // A hole of 10 clusters between two files: the third file fills it and
  // goes on after the second, so its chain jumps.
  WriteWholeFile(dir / "a", SeededBytes(5000, 1));
  WriteWholeFile(dir / "b", SeededBytes(3000, 2));
  std::vector<std::uint8_t> content = SeededBytes(9000, 3);
  WriteWholeFile(dir / "c", content);
  MustRun({"mcopy", "-i", image.string(), (dir / "a").string(), "::A.BIN"});
  MustRun({"mcopy", "-i", image.string(), (dir / "b").string(), "::B.BIN"});
  MustRun({"mdel", "-i", image.string(), "::A.BIN"});
  MustRun({"mcopy", "-i", image.string(), (dir / "c").string(), "::C.BIN"});

  std::vector<std::uint8_t> volume = ReadWholeFile(image);
  std::optional<FATBPB> bpb = ReadFatBpb(std::span<const std::uint8_t, 512>(volume.data(), 512));
  ASSERT_TRUE(bpb.has_value());
  ASSERT_EQ(bpb->entryBits, 12);
  const std::size_t sector = bpb->bytesPerSector;
  ByteSpan fat = ByteSpan(volume).subspan(FatFirstFatSector(*bpb) * sector, bpb->sectorsPerFat * sector);
  ByteSpan root = ByteSpan(volume).subspan(FatRootDirectorySector(*bpb) * sector, bpb->rootEntries * 32u);
  std::optional<ByteSpan> entry = RootEntry(root, "C       BIN");
  ASSERT_TRUE(entry.has_value());
  const std::size_t clusterBytes = sector * bpb->sectorsPerCluster;
  std::vector<std::uint8_t> read;
  bool jumped = false;
  std::uint32_t cluster = Le16(*entry, 0x1A);
  for (std::size_t steps = 0; cluster >= 2 && cluster <= FatMaxClusterValue(12) && steps <= bpb->clusterCount; ++steps) {
    std::size_t offset = (FatDataAreaSector(*bpb) + std::uint64_t{cluster - 2} * bpb->sectorsPerCluster) * sector;
    read.insert(read.end(), volume.begin() + static_cast<std::ptrdiff_t>(offset),
                volume.begin() + static_cast<std::ptrdiff_t>(offset + clusterBytes));
    std::optional<std::uint32_t> next = ReadFatEntry(fat, 12, cluster);
    ASSERT_TRUE(next.has_value());
    jumped = jumped || (*next != cluster + 1 && *next <= FatMaxClusterValue(12));
    cluster = *next;
  }
  EXPECT_GE(cluster, 0xFF8u);  // the chain ends with an end mark
  EXPECT_TRUE(jumped);
  ASSERT_GE(read.size(), content.size());
  read.resize(content.size());
  EXPECT_EQ(read, content);
}

}  // namespace
