// Loading a scan-information file opens its source again by the form of the
// name it recorded, with the loaded volume record deciding where to look.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/scaninfo/scan_info_file.h"
#include "engine/volume/boot_sector.h"
#include "engine/volume/drive_discovery.h"
#include "engine/volume/engine_state.h"
#include "engine/volume/item_tree.h"
#include "engine/volume/sector_source.h"
#include "engine/volume/wide_text.h"
#include "tests/engine/scaninfo/scan_info_fixtures.h"
#include "tests/support/recording_host.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tools.h"

namespace {

class ScanInfoReopenTest : public ::testing::Test {
 protected:
  // Saves the engine's source name and volume record with a small tree, then
  // loads the file into a reset engine.
  void SaveResetLoad() {
    FreeTree(engine.itemRoot);
    engine.itemRoot = CreateRootAndLost(5);
    auto path = (dir / "scan.qvs").string();
    std::filesystem::remove(path);
    std::string failure;
    ASSERT_EQ(SaveScanInfo(path, &failure), 1) << failure;
    ResetEngine();
    engine.sourceName = u"stale";
    ASSERT_EQ(LoadScanInfo(path, &failure), 1) << failure;
    ASSERT_NE(engine.itemRoot, nullptr);
    EXPECT_EQ(engine.itemRoot->child->name, u"Lost");
  }
  TempDir dir;
  RecordingHost host;
  EngineSession session{host};  // last: released before the members above
};

TEST_F(ScanInfoReopenTest, WindowsNamesFailCleanlyWithTheTreeLoaded) {
  struct Case {
    std::u16string name;
    const char* message;
  };
  if (PhysicalDiskPath(9).has_value()) GTEST_SKIP() << "this machine has a tenth disk";
  for (const Case& c : {Case{u"C:", "drive C:"}, Case{u"9", "physical disk 9, which is not attached"}}) {
    host.messages.clear();
    engine.sourceName = c.name;
    engine.volumeInfo.fileSystemKind = FS_NTFS;
    SaveResetLoad();
    EXPECT_EQ(engine.hSource, nullptr);
    EXPECT_EQ(engine.sourceName, c.name);
    EXPECT_EQ(engine.volumeInfo.fileSystemKind, FS_NTFS);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_NE(host.messages[0].find(c.message), std::string::npos) << host.messages[0];
  }
}

TEST_F(ScanInfoReopenTest, DigitNamesTheDiskDriveDiscoveryListsAtThatPlace) {
  std::optional<std::string> disk = PhysicalDiskPath(0);
  if (!disk.has_value()) GTEST_SKIP() << "drive discovery finds no disk on this machine";
  engine.sourceName = u"0";
  engine.volumeInfo.fileSystemKind = FS_NONE;
  SaveResetLoad();
  EXPECT_EQ(engine.sourceName, Utf8ToUtf16(*disk));
  if (engine.hSource == nullptr) {  // without the rights to read disks: told so, with the advice
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_NE(host.messages[0].find(kPermissionAdvice), std::string::npos) << host.messages[0];
  } else {
    EXPECT_EQ(engine.volumeInfo.totalSectors * engine.volumeInfo.bytesPerSector, engine.hSource->SizeInBytes());
  }
}

TEST_F(ScanInfoReopenTest, VolumeImageReopensAndIsRecognisedWhereTheScanFoundIt) {
  if (!HaveTool("mkfs.vfat")) GTEST_SKIP() << "needs dosfstools";
  // A disk image whose FAT volume starts at sector 63, as behind a partition table.
  auto diskPath = dir / "disk with space.img";
  MakeSparseFile(diskPath, 63 * 512 + (32 << 20));
  MustRun({"mkfs.vfat", "-F", "16", "--offset", "63", diskPath.string()});
  engine.hSource = platform::OpenSourceDevice(diskPath.string()).device;
  engine.volumeInfo.volumeStartSector = 63;
  engine.volumeInfo.bytesPerSector = 512;
  ASSERT_EQ(RecogniseVolume(), 1);
  VOLUMEINFO scanned = engine.volumeInfo;
  engine.sourceName = Utf8ToUtf16(diskPath.string());

  SaveResetLoad();
  ASSERT_NE(engine.hSource, nullptr) << (host.messages.empty() ? "" : host.messages[0]);
  EXPECT_EQ(engine.sourceName, Utf8ToUtf16(diskPath.string()));
  EXPECT_EQ(std::memcmp(&engine.volumeInfo, &scanned, sizeof scanned), 0);
  EXPECT_EQ(engine.volumeInfo.fat1Sector, 63u + 4u);
}

TEST_F(ScanInfoReopenTest, RawScanReopensAsAWholeDisk) {
  auto diskPath = dir / "whole-disk.img";
  WriteWholeFile(diskPath, std::vector<std::uint8_t>(300 * 512, 0x5A));
  engine.sourceName = Utf8ToUtf16(diskPath.string());
  engine.volumeInfo.fileSystemKind = FS_NONE;
  engine.volumeInfo.totalSectors = 1;  // recomputed from the device
  engine.volumeInfo.volumeSerialNumber = 99;  // kept: only the geometry is recomputed
  SaveResetLoad();
  ASSERT_NE(engine.hSource, nullptr);
  EXPECT_EQ(engine.volumeInfo.totalSectors, 300u);
  EXPECT_EQ(+engine.volumeInfo.bytesPerSector, 512u);
  EXPECT_EQ(engine.volumeInfo.volumeSerialNumber, 99u);
  EXPECT_TRUE(host.messages.empty());
}

TEST_F(ScanInfoReopenTest, NameWithANulOpensNothing) {
  auto real = dir / "real.img";
  WriteWholeFile(real, std::vector<std::uint8_t>(300 * 512, 1));
  engine.sourceName = Utf8ToUtf16(real.string()) + u'\0' + u"junk";  // cut at the NUL, it would name real.img
  engine.volumeInfo.fileSystemKind = FS_NONE;
  SaveResetLoad();
  EXPECT_EQ(engine.hSource, nullptr);
  EXPECT_EQ(host.messages.size(), 1u);
}

TEST_F(ScanInfoReopenTest, MissingSourceStillLoadsTheTree) {
  engine.sourceName = Utf8ToUtf16((dir / "gone.img").string());
  engine.volumeInfo.fileSystemKind = FS_FAT32;
  engine.volumeInfo.totalSectors = 4242;
  SaveResetLoad();
  EXPECT_EQ(engine.hSource, nullptr);
  EXPECT_EQ(engine.volumeInfo.totalSectors, 4242u);
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_NE(host.messages[0].find("No such file or directory"), std::string::npos);
}

}  // namespace
