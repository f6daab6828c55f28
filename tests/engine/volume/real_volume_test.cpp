// Volumes made by the real formatting tools, checked field by field against
// what The Sleuth Kit's fsstat reads from the same image.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "engine/filesystems/file_system_table.h"
#include "engine/filesystems/volume_opening.h"
#include "engine/volume/boot_sector.h"
#include "engine/session/session.h"
#include "engine/volume/volume.h"
#include "engine/session/source_open.h"
#include "engine/volume/wide_text.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tools.h"

namespace {

// The first number after `label` in fsstat's output (hex when asked).
std::uint64_t Field(const std::string& text, const std::string& label, int group = 1, bool hex = false) {
  std::smatch match;
  // The decimal form captures an optional second number after " - ", so group 2 gives the end of a
  // printed range. The hex form has group 1 only.
  std::regex pattern(label + (hex ? "([0-9A-Fa-f]+)" : "(\\d+)(?: - (\\d+))?"));
  if (!std::regex_search(text, match, pattern)) {
    // A missing label is recorded as a test failure, and 0 is returned so the caller's comparison
    // fails instead of throwing.
    ADD_FAILURE() << "fsstat printed no " << label << "\n" << text;
    return 0;
  }
  return std::stoull(match[group].str(), nullptr, hex ? 16 : 10);
}

class RealVolumeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skips unless all three tools are installed, since every test here formats an image or reads
    // one with fsstat.
    for (const char* tool : {"mkfs.vfat", "mkntfs", "fsstat"}) {
      if (!HaveTool(tool)) GTEST_SKIP() << tool << " is not installed (packages dosfstools, ntfs-3g, sleuthkit)";
    }
    ResetEngine();
  }
  void TearDown() override { ResetEngine(); }

  // Recognises the image's first sector, so the boot sector alone decides.
  int Recognise(const std::filesystem::path& image) {
    platform::OpenResult opened = platform::OpenSourceDevice(image.string());
    EXPECT_NE(opened.device, nullptr);
    if (opened.device == nullptr) return 0;
    // Only the first 512 bytes are read, even for volumes with 4096-byte sectors, so recognition
    // rests on fields inside them.
    std::vector<std::uint8_t> boot(512);
    opened.device->ReadAt(0, boot.data(), boot.size());
    std::optional<VOLUMEGEOMETRY> geometry = RecogniseBootSector(boot, 0);
    if (!geometry) return 0;
    // Stores the result in info for the test to compare. A failed recognition leaves info
    // unchanged and returns 0.
    info = ToVolumeInfo(*geometry);
    return 1;
  }
  TempDir dir;
  VOLUMEINFO info{};  // what the last recognition found
};

TEST_F(RealVolumeTest, Fat16FromMkfsVfat) {
  auto image = dir / "fat16.img";
  MakeSparseFile(image, 64 << 20);
  MustRun({"mkfs.vfat", "-F", "16", image.string()});
  std::string stat = MustRun({"fsstat", image.string()});
  ASSERT_EQ(Recognise(image), 1);
  const VOLUMEINFO& v = info;
  EXPECT_EQ(v.fileSystemKind, FS_FAT16);
  // Unary plus promotes the sector size to an integer before it is compared with the 64-bit value
  // fsstat gave.
  EXPECT_EQ(+v.bytesPerSector, Field(stat, "Sector Size: "));
  EXPECT_EQ(v.sectorsPerCluster * v.bytesPerSector, Field(stat, "Cluster Size: "));
  // fsstat gives the last sector's index, so one is added to get the count.
  EXPECT_EQ(v.totalSectors, Field(stat, "Total Range: ", 2) + 1);
  EXPECT_EQ(v.fat1Sector, Field(stat, "FAT 0: "));
  EXPECT_EQ(v.fat2Sector, Field(stat, "FAT 1: "));
  // For FAT16 the engine's data sector is where the root directory starts, as fsstat reports it.
  EXPECT_EQ(v.dataSector, Field(stat, "Root Directory: "));
  // The FAT's first and last sectors are both inclusive, hence the + 1.
  EXPECT_EQ(v.sectorsPerFat, Field(stat, "FAT 0: ", 2) - Field(stat, "FAT 0: ") + 1);
}

TEST_F(RealVolumeTest, Fat32FromMkfsVfat) {
  auto image = dir / "fat32.img";
  MakeSparseFile(image, 100 << 20);
  MustRun({"mkfs.vfat", "-F", "32", image.string()});
  std::string stat = MustRun({"fsstat", image.string()});
  ASSERT_EQ(Recognise(image), 1);
  const VOLUMEINFO& v = info;
  EXPECT_EQ(v.fileSystemKind, FS_FAT32);
  EXPECT_EQ(+v.bytesPerSector, Field(stat, "Sector Size: "));
  EXPECT_EQ(v.sectorsPerCluster * v.bytesPerSector, Field(stat, "Cluster Size: "));
  EXPECT_EQ(v.totalSectors, Field(stat, "Total Range: ", 2) + 1);
  EXPECT_EQ(v.fat1Sector, Field(stat, "FAT 0: "));
  EXPECT_EQ(v.fat2Sector, Field(stat, "FAT 1: "));
  EXPECT_EQ(v.dataSector, Field(stat, "Cluster Area: "));
  std::uint64_t fatSectors = Field(stat, "FAT 0: ", 2) - Field(stat, "FAT 0: ") + 1;
  // With mkfs.vfat's default 512-byte sectors and 4-byte FAT32 entries, each FAT sector holds 128
  // entries.
  EXPECT_EQ(v.fatEntryCount, fatSectors * 128);
}

// 512-byte sectors as mkntfs makes them by default, and 4096-byte sectors with
// the record size given in clusters (0x01) and in bytes (0xF4).
TEST_F(RealVolumeTest, NtfsFromMkntfs) {
  const std::vector<std::vector<std::string>> formats = {{}, {"-s", "4096", "-c", "4096"}, {"-s", "4096", "-c", "8192"}};
  for (const std::vector<std::string>& format : formats) {
    // Names each run by its -c value, since the -s value is the same for both 4096-byte formats.
    SCOPED_TRACE(format.empty() ? "default" : "-c " + format.back());
    // Each run opens a new image, so the previous run's engine state is cleared first.
    ResetEngine();
    auto image = dir / "ntfs.img";
    MakeSparseFile(image, 64 << 20);
    std::vector<std::string> argv = {"mkntfs", "-F", "-Q"};
    argv.insert(argv.end(), format.begin(), format.end());
    argv.push_back(image.string());
    MustRun(argv);
    std::string stat = MustRun({"fsstat", image.string()});
    ASSERT_EQ(Recognise(image), 1);
    const VOLUMEINFO& v = info;
    EXPECT_EQ(v.fileSystemKind, FS_NTFS);
    EXPECT_EQ(+v.bytesPerSector, Field(stat, "Sector Size: "));
    EXPECT_EQ(v.sectorsPerCluster * v.bytesPerSector, Field(stat, "Cluster Size: "));
    EXPECT_EQ(v.mftCluster, Field(stat, "First Cluster of MFT: "));
    EXPECT_EQ(v.mftMirrorCluster, Field(stat, "First Cluster of MFT Mirror: "));
    // The record sizes are kept in 512-byte units whatever the sector size. A 1024-byte MFT entry
    // is 2.
    EXPECT_EQ(v.sectorsPerFileRecord * 512u, Field(stat, "Size of MFT Entries: "));
    EXPECT_EQ(v.sectorsPerIndexRecord * 512u, Field(stat, "Size of Index Records: "));
    EXPECT_EQ(v.totalSectors, Field(stat, "Total Sector Range: ", 2) + 1);
    EXPECT_EQ(v.volumeSerialNumber, Field(stat, "Volume Serial Number: ", 1, true));
    // Beyond the boot sector, a full open also has to find the MFT, and it returns 1 only if it
    // succeeds.
    EXPECT_EQ(OpenSource(0, SOURCE_IMAGE_FILE, Utf8ToUtf16(image.string())), 1)
        << "the master file table could not be located";
  }
}

TEST_F(RealVolumeTest, AnUnformattedImageIsNotRecognised) {
  auto image = dir / "blank.img";
  // One MiB of seeded bytes with no file system, which the boot sector reader must turn down.
  WriteWholeFile(image, SeededBytes(1 << 20, 9));
  EXPECT_EQ(Recognise(image), 0);
}

}  // namespace

namespace {

// A loop device over an image, detached again when the test ends.
class LoopDevice {
 public:
  LoopDevice(const std::filesystem::path& image, int sectorSize) {
    // losetup picks a free device, attaches it read-only with the given logical sector size, and
    // prints the device's path.
    ToolResult result = RunTool({"losetup", "-f", "--show", "-r", "-b", std::to_string(sectorSize), image.string()});
    // Keeps only the first line of output. On failure the path stays empty, which the tests use as
    // the sign to skip.
    if (result.status == 0) device_ = result.output.substr(0, result.output.find('\n'));
  }
  ~LoopDevice() {
    // Detaches only a device that was actually attached.
    if (!device_.empty()) RunTool({"losetup", "-d", device_});
  }
  const std::string& path() const { return device_; }

 private:
  std::string device_;
};

TEST_F(RealVolumeTest, DiskSizeAndSectorSizeComeFromTheDevice) {
  auto image = dir / "disk.img";
  MakeSparseFile(image, 8 << 20);
  for (int sectorSize : {512, 4096}) {
    LoopDevice loop(image, sectorSize);
    if (loop.path().empty()) GTEST_SKIP() << "no loop device can be set up here (needs root)";
    ResetEngine();
    // Each path character is widened as is. This suits the plain-ASCII /dev paths losetup prints.
    ASSERT_EQ(OpenSource(0, SOURCE_PHYSICAL_DRIVE, std::u16string(loop.path().begin(), loop.path().end())), 1);
    EXPECT_EQ(+SessionVolumeInfo().bytesPerSector, sectorSize);
    // Total sectors come from the device: 8 MiB is 16384 sectors of 512 bytes or 2048 of 4096.
    EXPECT_EQ(SessionVolumeInfo().totalSectors, (8u << 20) / static_cast<unsigned>(sectorSize));
    // The image was never formatted, so no file system is found, yet the disk's size and sector
    // size are still filled in.
    EXPECT_EQ(SessionVolumeInfo().fileSystemKind, FS_NONE);
    ResetEngine();
  }
}

TEST_F(RealVolumeTest, AVolumeOnABlockDeviceIsRecognised) {
  auto image = dir / "fat32.img";
  MakeSparseFile(image, 64 << 20);
  MustRun({"mkfs.vfat", "-F", "32", image.string()});
  LoopDevice loop(image, 512);
  if (loop.path().empty()) GTEST_SKIP() << "no loop device can be set up here (needs root)";
  ASSERT_EQ(OpenSource(0, SOURCE_LOGICAL_DRIVE, std::u16string(loop.path().begin(), loop.path().end())), 1);
  EXPECT_EQ(SessionVolumeInfo().fileSystemKind, FS_FAT32);
  // The session keeps the name exactly as it was given for a logical drive.
  EXPECT_EQ(session.sourceName, std::u16string(loop.path().begin(), loop.path().end()));
}

}  // namespace
