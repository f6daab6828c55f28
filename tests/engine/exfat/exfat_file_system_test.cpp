// exFAT as an entry of the file-system table: its geometry stored in a
// scan-information file's volume record and read back, a volume whose main
// boot sector is damaged opened from its backup, a boot region that fails its
// checksum refused, and a volume of 4096-byte sectors found inside an image
// of 512-byte sectors counted in its own sectors.
#include <gtest/gtest.h>

#include <atomic>

#include "engine/exfat/exfat_volume.h"
#include "engine/driver/scan_driver.h"
#include "engine/filesystems/file_system_table.h"
#include "engine/filesystems/volume_opening.h"
#include "engine/volume/file_system.h"
#include "engine/volume/item_tree.h"
#include "platform/memory_source.h"
#include "tests/engine/exfat/exfat_test_image.h"
#include "tests/support/recording_host.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tools.h"

namespace {

std::unique_ptr<Volume> Open(std::vector<std::uint8_t> image, std::uint64_t startSector = 0, std::uint32_t unit = 0) {
  return OpenVolumeAt(SourceView(std::make_shared<platform::MemorySource>(std::move(image))), startSector, 0, unit);
}

TEST(ExfatVolumeRecordTest, GeometryRoundTripsThroughTheRecord) {
  struct Case {
    const char* name;
    EXFATGEOMETRY exfat;
  };
  // Cards as writers make them: 128 KiB clusters of 512-byte sectors (256
  // sectors, more than the record's byte holds), a FAT longer than 65,535
  // sectors with one FAT and with two, and 4096-byte sectors.
  const Case cases[] = {
      {"SdxcCard", {.volumeLength = 124735488, .fatOffset = 2048, .fatLength = 7680, .clusterHeapOffset = 10240,
                    .clusterCount = 487208, .rootCluster = 5, .volumeSerial = 0x1234ABCD, .bytesPerSectorShift = 9,
                    .sectorsPerClusterShift = 8, .fatCount = 1}},
      {"LongFatOneCopy", {.volumeLength = 2ULL << 31, .fatOffset = 128, .fatLength = 131200,
                          .clusterHeapOffset = 131584, .clusterCount = 16776000, .rootCluster = 4,
                          .volumeSerial = 7, .bytesPerSectorShift = 9, .sectorsPerClusterShift = 8, .fatCount = 1}},
      {"LongFatTwoCopies", {.volumeLength = 2ULL << 31, .fatOffset = 128, .fatLength = 131200,
                            .clusterHeapOffset = 262528, .clusterCount = 16776000, .rootCluster = 4,
                            .volumeSerial = 7, .bytesPerSectorShift = 9, .sectorsPerClusterShift = 8, .fatCount = 2}},
      {"Sector4096", {.volumeLength = 32768, .fatOffset = 128, .fatLength = 8, .clusterHeapOffset = 256,
                      .clusterCount = 8000, .rootCluster = 3, .volumeSerial = 99, .bytesPerSectorShift = 12,
                      .sectorsPerClusterShift = 2, .fatCount = 1}},
  };
  for (const Case& c : cases) {
    const VOLUMEGEOMETRY geometry = ExfatVolumeGeometry(c.exfat, 2048);
    const VOLUMEINFO record = ToVolumeInfo(geometry);
    // Copied out: the record's fields are packed.
    const std::uint32_t rootCluster = record.rootCluster;
    EXPECT_EQ(record.fileSystemKind, FS_EXFAT) << c.name;
    EXPECT_EQ(rootCluster, c.exfat.rootCluster) << c.name;
    EXPECT_EQ(record.clusterShift, c.exfat.sectorsPerClusterShift) << c.name;
    EXPECT_EQ(record.sectorsPerCluster, c.exfat.sectorsPerClusterShift < 8 ? 1u << c.exfat.sectorsPerClusterShift : 0u)
        << c.name;
    const VOLUMEGEOMETRY back = GeometryFromVolumeInfo(record);
    EXPECT_EQ(back.sectorsPerCluster, geometry.sectorsPerCluster) << c.name;
    EXPECT_EQ(back.sectorsPerFat, c.exfat.fatLength) << c.name;
    EXPECT_EQ(back.rootCluster, c.exfat.rootCluster) << c.name;
    EXPECT_EQ(back.fat2Sector, c.exfat.fatCount == 2 ? 2048 + c.exfat.fatOffset + c.exfat.fatLength : 0u) << c.name;
    const VOLUMEINFO again = ToVolumeInfo(back);
    EXPECT_EQ(std::memcmp(&again, &record, sizeof record), 0) << c.name;
    EXPECT_EQ(FindFileSystem(record.fileSystemKind)->RootId(back), c.exfat.rootCluster) << c.name;
  }
  EXPECT_STREQ(FileSystemName(FS_EXFAT), "exFAT");
}

class ExfatBootRecoveryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!v_.Made()) GTEST_SKIP() << "mkfs.exfat is not installed (package exfatprogs)";
  }
  ExfatBuiltVolume v_;
};

TEST_F(ExfatBootRecoveryTest, DamagedMainBootSectorOpensFromTheBackupAndABadChecksumIsRefused) {
  const std::unique_ptr<Volume> sound = Open(v_.Image());
  ASSERT_NE(sound, nullptr);
  EXPECT_STREQ(sound->Driver()->Name(), "exFAT");

  std::vector<std::uint8_t> image = v_.Image();
  image[3] = 'X';  // the name: not a boot sector any more
  const std::unique_ptr<Volume> fromBackup = Open(image);
  ASSERT_NE(fromBackup, nullptr);
  const VOLUMEINFO a = ToVolumeInfo(sound->Geometry());
  const VOLUMEINFO b = ToVolumeInfo(fromBackup->Geometry());
  EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
  ASSERT_NE(ExfatState(*fromBackup), nullptr);
  EXPECT_TRUE(ExfatState(*fromBackup)->upcase.Loaded());

  // The boot sector alone still looks right, but neither region's checksum holds.
  image = v_.Image();
  image[300] ^= 0xFF;
  image[12 * 512 + 300] ^= 0xFF;
  EXPECT_EQ(Open(image), nullptr);
}

TEST(ExfatLargeSectorTest, AVolumeOf4096ByteSectorsInsideAnImageIsCountedInItsOwnSectors) {
  if (const std::string missing = ExfatToolsMissing(); !missing.empty()) GTEST_SKIP() << missing;
  TempDir dir;
  ExfatMount::Format(dir / "v.img", 16ULL << 20, 4096, "16K");
  std::vector<std::uint8_t> disk(1u << 20, 0);  // the volume starts 1 MiB in: sector 2048 of 512 bytes
  const std::vector<std::uint8_t> volume = ReadWholeFile(dir / "v.img");
  disk.insert(disk.end(), volume.begin(), volume.end());
  const std::unique_ptr<Volume> opened = Open(disk, 2048, 512);
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(opened->Geometry().bytesPerSector, 4096u);
  EXPECT_EQ(opened->Geometry().volumeStartSector, 256u);
  RecordingHost host;
  const std::atomic<int> running{1};
  OPERATION operation(running, host);
  NODE* root = ScanVolumeTree(*opened, operation, SCAN_FILE_SYSTEM, {});
  EXPECT_TRUE(operation.Unread().Clean());
  EXPECT_EQ(root->id, ExfatState(*opened)->geometry.rootCluster);
  FreeTree(root);
}

}  // namespace
