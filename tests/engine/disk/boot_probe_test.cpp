#include "engine/disk/boot_probe.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "engine/volume/boot_sector.h"
#include "engine/volume/volume_info.h"
#include "platform/memory_source.h"
#include "tests/support/boot_builder.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tools.h"

namespace {

SectorBytes Changed(SectorBytes s, const std::function<void(SectorBytes&)>& change) {
  change(s);
  return s;
}

// A FAT16 boot sector as mkfs.vfat writes one for a volume under 65536
// sectors: the size in the 16-bit field, drive number 0x80 at 0x24, a label
// and the first bytes of its boot code.
SectorBytes SmallFat16(std::uint16_t sectors) {
  return Changed(Fat16BootSector(), [sectors](SectorBytes& s) {
    Put<std::uint16_t>(s, 0x13, sectors);
    Put<std::uint32_t>(s, 0x20, 0);
    s[0x24] = 0x80;
    s[0x26] = 0x29;
    Put<std::uint32_t>(s, 0x27, 0x1234ABCD);
    const char label[] = "NO NAME    ";
    std::copy(label, label + 11, s.begin() + 0x2B);
    const std::uint8_t code[] = {0x0E, 0x1F, 0xBE, 0x5B, 0x7C, 0xAC, 0x22, 0xC0};
    std::copy(code, code + 8, s.begin() + 0x3E);
  });
}

TEST(BootProbeTest, TellsFatWidthsByClusterCount) {
  // Its 32-bit total is 0 and 0x80 sits at 0x24, as in an NTFS boot sector;
  // its FAT fields tell it from one.
  EXPECT_FALSE(IsNtfsBootSector(SmallFat16(40000)));
  std::optional<PROBEDVOLUME> fat16 = ProbeBootSector(SmallFat16(40000));
  ASSERT_TRUE(fat16.has_value());
  EXPECT_EQ(fat16->fileSystemKind, FS_FAT16);
  EXPECT_EQ(fat16->totalSectors, 40000u);
  EXPECT_EQ(fat16->backupSector, 0u);
  std::optional<PROBEDVOLUME> fat12 = ProbeBootSector(SmallFat16(16000));
  ASSERT_TRUE(fat12.has_value());
  EXPECT_EQ(fat12->fileSystemKind, FS_FAT12);

  std::optional<PROBEDVOLUME> fat32 = ProbeBootSector(Fat32BootSector());
  ASSERT_TRUE(fat32.has_value());
  EXPECT_EQ(fat32->fileSystemKind, FS_FAT32);
  EXPECT_EQ(fat32->backupSector, 6u);
  std::optional<PROBEDVOLUME> ntfs = ProbeBootSector(NtfsBootSector());
  ASSERT_TRUE(ntfs.has_value());
  EXPECT_EQ(ntfs->fileSystemKind, FS_NTFS);
  EXPECT_EQ(ntfs->backupSector, ntfs->totalSectors);
  EXPECT_FALSE(ProbeBootSector(SectorBytes{}).has_value());
  EXPECT_FALSE(ProbeBootSector(ByteSpan(Fat32BootSector().data(), 511)).has_value());
}

TEST(BootProbeTest, LargeFat12IsNotTakenForFat16) {
  if (!HaveTool("mkfs.vfat")) GTEST_SKIP() << "needs dosfstools";
  TempDir dir;
  // 65536 sectors of 16 KiB clusters: about 2000 clusters, 512 root entries.
  MakeSparseFile(dir / "fat12.img", 32 << 20);
  MustRun({"mkfs.vfat", "-F", "12", "-s", "32", "-r", "512", (dir / "fat12.img").string()});
  SectorBytes boot{};
  std::ifstream(dir / "fat12.img", std::ios::binary).read(reinterpret_cast<char*>(boot.data()), boot.size());
  // Its size sits in the 32-bit field and it has 512 root entries, as FAT16
  // volumes have; its cluster count makes it FAT12.
  EXPECT_FALSE(IsFat16BootSector(boot));
  EXPECT_TRUE(IsFat12BootSector(boot));
  std::optional<PROBEDVOLUME> probed = ProbeBootSector(boot);
  ASSERT_TRUE(probed.has_value());
  EXPECT_EQ(probed->fileSystemKind, FS_FAT12);
  EXPECT_EQ(probed->totalSectors, 65536u);
}

TEST(BootProbeTest, FileSystemFollowsOnlyWhereTheVolumeStarts) {
  if (!HaveTool("mkfs.vfat")) GTEST_SKIP() << "needs dosfstools";
  TempDir dir;
  MakeSparseFile(dir / "fat32.img", 40 << 20);
  MustRun({"mkfs.vfat", "-F", "32", (dir / "fat32.img").string()});
  std::vector<std::uint8_t> bytes = ReadWholeFile(dir / "fat32.img");
  bytes.resize(1 << 20);
  SourceView source(std::make_shared<platform::MemorySource>(bytes));
  ByteSpan boot(bytes.data(), 512);
  ByteSpan backup(bytes.data() + 6 * 512, 512);
  EXPECT_TRUE(FileSystemFollows(source, 0, boot));
  EXPECT_TRUE(FileSystemFollows(source, 0, backup));
  EXPECT_FALSE(FileSystemFollows(source, 6 * 512, backup));
}

}  // namespace
