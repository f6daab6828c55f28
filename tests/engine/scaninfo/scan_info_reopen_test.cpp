// Loading a scan-information file opens its source again by the form of the
// name it recorded, with the loaded volume record deciding where to look.
#include <gtest/gtest.h>

#include <cerrno>

#include <algorithm>
#include <cstring>
#include <functional>

#include "engine/session/session_scan_info.h"
#include "engine/scaninfo/scan_info_format.h"
#include "engine/volume/boot_sector.h"
#include "engine/volume/drive_discovery.h"
#include "engine/session/session.h"
#include "engine/volume/item_tree.h"
#include "engine/session/source_open.h"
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
    FreeTree(session.itemRoot);
    session.itemRoot = CreateRootAndLost(5);
    auto path = (dir / "scan.qvs").string();
    std::filesystem::remove(path);
    std::string failure;
    ASSERT_EQ(SaveScanInfo(path, &failure), 1) << failure;
    ResetEngine();
    session.sourceName = u"stale";
    ASSERT_EQ(LoadScanInfo(path, &failure), 1) << failure;
    ASSERT_NE(session.itemRoot, nullptr);
    EXPECT_EQ(session.itemRoot->child->name, u"Lost");
  }
  TempDir dir;
  RecordingHost host;
  EngineSession bound{host};  // last: released before the members above
};

TEST_F(ScanInfoReopenTest, WindowsNamesFailCleanlyWithTheTreeLoaded) {
  struct Case {
    std::u16string name;
    const char* message;
  };
  if (PhysicalDiskPath(9).has_value()) GTEST_SKIP() << "this machine has a tenth disk";
  for (const Case& c : {Case{u"C:", "drive C:"}, Case{u"9", "physical disk 9, which is not attached"}}) {
    host.messages.clear();
    session.sourceName = c.name;
    VOLUMEGEOMETRY ntfs;
    ntfs.fileSystemKind = FS_NTFS;
    EngineSession::UseGeometry(ntfs);
    SaveResetLoad();
    EXPECT_FALSE(session.device.IsOpen());
    EXPECT_EQ(session.sourceName, c.name);
    EXPECT_EQ(SessionVolumeInfo().fileSystemKind, FS_NTFS);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_NE(host.messages[0].find(c.message), std::string::npos) << host.messages[0];
  }
}

TEST_F(ScanInfoReopenTest, DigitNamesTheDiskDriveDiscoveryListsAtThatPlace) {
  std::optional<std::string> disk = PhysicalDiskPath(0);
  if (!disk.has_value()) GTEST_SKIP() << "drive discovery finds no disk on this machine";
  session.sourceName = u"0";
  if (OpenSource(0, SOURCE_PHYSICAL_DRIVE, Utf8ToUtf16(*disk)) == 0) EngineSession::UseGeometry(VOLUMEGEOMETRY{});
  host.messages.clear();
  session.sourceName = u"0";
  SaveResetLoad();
  EXPECT_EQ(session.sourceName, Utf8ToUtf16(*disk));
  if (!session.device.IsOpen()) {  // refused by the system: told so, with the advice for that refusal
    ASSERT_EQ(host.messages.size(), 1u);
    const std::string& told = host.messages[0];
    const bool advised = told.ends_with(frontend::OpenFailureText(*disk, EACCES, true)) || told.ends_with(frontend::OpenFailureText(*disk, EPERM, true));
    EXPECT_TRUE(advised) << told;
  } else {
    EXPECT_EQ(SessionVolumeInfo().totalSectors * SessionVolumeInfo().bytesPerSector, session.device.Size());
  }
}

TEST_F(ScanInfoReopenTest, VolumeImageReopensAndIsRecognisedWhereTheScanFoundIt) {
  if (!HaveTool("mkfs.vfat")) GTEST_SKIP() << "needs dosfstools";
  // A disk image whose FAT volume starts at sector 63, as behind a partition table.
  auto diskPath = dir / "disk with space.img";
  MakeSparseFile(diskPath, 63 * 512 + (32 << 20));
  MustRun({"mkfs.vfat", "-F", "16", "--offset", "63", diskPath.string()});
  ASSERT_EQ(OpenSource(0, SOURCE_IMAGE_FILE, Utf8ToUtf16(diskPath.string()), 63), 1);
  VOLUMEINFO scanned = SessionVolumeInfo();
  ASSERT_EQ(scanned.volumeStartSector, 63u);

  SaveResetLoad();
  ASSERT_TRUE(session.device.IsOpen()) << (host.messages.empty() ? "" : host.messages[0]);
  EXPECT_EQ(session.sourceName, Utf8ToUtf16(diskPath.string()));
  EXPECT_EQ(CompareWithSessionVolumeInfo(scanned), 0);
  EXPECT_EQ(SessionVolumeInfo().fat1Sector, 63u + 4u);
}

// A floppy (FAT12, a root of 224 entries, which the record keeps) and a
// FAT32 volume whose boot sector is gone, opened from its copy at sector 6:
// each reopens as it was recorded.
TEST_F(ScanInfoReopenTest, Fat12AndAVolumeOpenedFromItsBackupReopen) {
  if (!HaveTool("mkfs.vfat")) GTEST_SKIP() << "needs dosfstools";
  auto floppy = dir / "floppy.img";
  MakeSparseFile(floppy, 1440 * 1024);
  MustRun({"mkfs.vfat", "-F", "12", floppy.string()});
  auto fat32 = dir / "fat32.img";
  MakeSparseFile(fat32, 40 << 20);
  MustRun({"mkfs.vfat", "-F", "32", fat32.string()});
  WriteWholeFile(dir / "zeros", std::vector<std::uint8_t>(512, 0));
  MustRun({"dd", "if=" + (dir / "zeros").string(), "of=" + fat32.string(), "conv=notrunc", "status=none"});
  struct Case {
    std::filesystem::path image;
    std::uint64_t alternate;
  };
  for (const Case& c : {Case{floppy, 0}, Case{fat32, 6}}) {
    SCOPED_TRACE(c.image.string());
    ASSERT_EQ(OpenSource(0, SOURCE_IMAGE_FILE, Utf8ToUtf16(c.image.string()), 0, 0, c.alternate), 1);
    const VOLUMEINFO scanned = SessionVolumeInfo();
    EXPECT_EQ(scanned.alternateBootSector, c.alternate);
    SaveResetLoad();
    ASSERT_TRUE(session.device.IsOpen()) << (host.messages.empty() ? "" : host.messages[0]);
    EXPECT_EQ(CompareWithSessionVolumeInfo(scanned), 0);
    EXPECT_EQ(session.volume->Geometry().rootEntries, c.image == floppy ? 224 : 0);
  }
}

TEST_F(ScanInfoReopenTest, RawScanReopensAsAWholeDisk) {
  auto diskPath = dir / "whole-disk.img";
  WriteWholeFile(diskPath, std::vector<std::uint8_t>(300 * 512, 0x5A));
  session.sourceName = Utf8ToUtf16(diskPath.string());
  VOLUMEGEOMETRY disk;
  disk.bytesPerSector = 512;
  disk.totalSectors = 300;
  disk.volumeSerialNumber = 99;  // kept as recorded
  EngineSession::UseGeometry(disk);
  SaveResetLoad();
  ASSERT_TRUE(session.device.IsOpen());
  EXPECT_EQ(SessionVolumeInfo().totalSectors, 300u);
  EXPECT_EQ(+SessionVolumeInfo().bytesPerSector, 512u);
  EXPECT_EQ(SessionVolumeInfo().volumeSerialNumber, 99u);
  EXPECT_TRUE(host.messages.empty());
}

// A source replaced since the scan (another file, an emptied file, a
// reformatted volume) is refused: the scan's items would be read from data
// that is not theirs. The tree still loads, and nothing can be read.
TEST_F(ScanInfoReopenTest, ReplacedSourceIsRefused) {
  if (!HaveTool("mkfs.vfat")) GTEST_SKIP() << "needs dosfstools";
  auto image = dir / "card.img";
  auto disk = dir / "disk.img";
  struct Case {
    std::filesystem::path source;
    std::function<void()> replace;
  } cases[] = {
      {image, [&] { MustRun({"mkfs.vfat", "-F", "16", "-S", "2048", image.string()}); }},
      {image, [&] { WriteWholeFile(image, {}); }},
      {disk, [&] { WriteWholeFile(disk, std::vector<std::uint8_t>(200 * 512, 0x5A)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source.string());
    std::filesystem::remove(image);
    MakeSparseFile(image, 128 << 20);
    MustRun({"mkfs.vfat", "-F", "16", image.string()});
    WriteWholeFile(disk, std::vector<std::uint8_t>(300 * 512, 0x5A));
    host.messages.clear();
    ASSERT_EQ(OpenSource(0, c.source == disk ? SOURCE_PHYSICAL_DRIVE : SOURCE_IMAGE_FILE,
                         Utf8ToUtf16(c.source.string())), 1);
    const VOLUMEINFO scanned = SessionVolumeInfo();
    session.itemRoot = CreateRootAndLost(5);
    auto file = (dir / "scan.qvs").string();
    std::filesystem::remove(file);
    std::string failure;
    ASSERT_EQ(SaveScanInfo(file, &failure), 1) << failure;
    ResetEngine();
    c.replace();
    ASSERT_EQ(LoadScanInfo(file, &failure), 1) << failure;
    EXPECT_FALSE(session.device.IsOpen());
    EXPECT_EQ(CompareWithSessionVolumeInfo(scanned), 0) << "the tree keeps the recorded volume";
    ASSERT_FALSE(host.messages.empty());
    EXPECT_NE(host.messages.back().find("no longer holds the volume"), std::string::npos) << host.messages.back();
    ResetEngine();
  }
}

// A FAT volume formatted again with the same layout differs only in its
// volume ID or label; the scan's items are not on it, so it is refused. A
// file written before the ID and label were recorded (0 there) still loads.
TEST_F(ScanInfoReopenTest, FatVolumeFormattedAgainWithTheSameLayoutIsRefused) {
  if (!HaveTool("mkfs.vfat")) GTEST_SKIP() << "needs dosfstools";
  auto image = dir / "card.img";
  auto format = [&](const char* bits, const char* id, const char* label) {
    std::filesystem::remove(image);
    MakeSparseFile(image, std::string(bits) == "12" ? 4 << 20 : 64 << 20);
    MustRun({"mkfs.vfat", "-F", bits, "-i", id, "-n", label, image.string()});
  };
  struct Case {
    const char* bits;
    const char* id;
    const char* label;
    bool same;
  } cases[] = {
      {"12", "1234ABCD", "CARD", true},  {"12", "1234ABCE", "CARD", false}, {"16", "1234ABCD", "CARD", true},
      {"16", "5678ABCD", "CARD", false}, {"16", "1234ABCD", "CARE", false}, {"32", "1234ABCD", "CARD", true},
      {"32", "1234ABCC", "CARD", false}, {"32", "1234ABCD", "DRAC", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("FAT") + c.bits + " " + c.id + " " + c.label);
    format(c.bits, "1234ABCD", "CARD");
    host.messages.clear();
    ASSERT_EQ(OpenSource(0, SOURCE_IMAGE_FILE, Utf8ToUtf16(image.string())), 1);
    const VOLUMEINFO scanned = SessionVolumeInfo();
    EXPECT_EQ(scanned.volumeSerialNumber & 0xFFFFFFFFu, 0x1234ABCDu);
    session.itemRoot = CreateRootAndLost(5);
    auto file = (dir / "scan.qvs").string();
    std::filesystem::remove(file);
    std::string failure;
    ASSERT_EQ(SaveScanInfo(file, &failure), 1) << failure;
    ResetEngine();
    format(c.bits, c.id, c.label);
    ASSERT_EQ(LoadScanInfo(file, &failure), 1) << failure;
    EXPECT_EQ(session.device.IsOpen(), c.same);
    EXPECT_EQ(CompareWithSessionVolumeInfo(scanned), 0) << "the tree keeps the recorded volume";
    if (!c.same) {
      ASSERT_EQ(host.messages.size(), 1u);
      EXPECT_NE(host.messages[0].find("no longer holds the volume"), std::string::npos) << host.messages[0];
    }
    ResetEngine();
    if (c.same) continue;
    // The same file as one written before: no ID or label in its record.
    std::vector<std::uint8_t> bytes = ReadWholeFile(file);
    const std::size_t record = SCANINFO_HEADER.size() + 2 + 2 * image.string().size();
    std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(record + offsetof(VOLUMEINFO, volumeSerialNumber)), 8, 0);
    WriteWholeFile(file, bytes);
    ASSERT_EQ(LoadScanInfo(file, &failure), 1) << failure;
    EXPECT_TRUE(session.device.IsOpen()) << (host.messages.empty() ? "" : host.messages.back());
    ResetEngine();
  }
}

TEST_F(ScanInfoReopenTest, NameWithANulOpensNothing) {
  auto real = dir / "real.img";
  WriteWholeFile(real, std::vector<std::uint8_t>(300 * 512, 1));
  session.sourceName = Utf8ToUtf16(real.string()) + u'\0' + u"junk";  // cut at the NUL, it would name real.img
  EngineSession::UseGeometry(VOLUMEGEOMETRY{});
  SaveResetLoad();
  EXPECT_FALSE(session.device.IsOpen());
  EXPECT_EQ(host.messages.size(), 1u);
}

TEST_F(ScanInfoReopenTest, MissingSourceStillLoadsTheTree) {
  session.sourceName = Utf8ToUtf16((dir / "gone.img").string());
  VOLUMEGEOMETRY fat32;
  fat32.fileSystemKind = FS_FAT32;
  fat32.totalSectors = 4242;
  EngineSession::UseGeometry(fat32);
  SaveResetLoad();
  EXPECT_FALSE(session.device.IsOpen());
  EXPECT_EQ(SessionVolumeInfo().totalSectors, 4242u);
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_NE(host.messages[0].find("No such file or directory"), std::string::npos);
}

}  // namespace
