// Create Image over in-memory sources, a fault-injecting source, real volumes
// made by the formatting tools, and a destination the kernel refuses to grow.
#include "engine/carving/drive_image.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "engine/scan/scan_driver.h"
#include "engine/session/session.h"
#include "engine/session/session_operations.h"
#include "engine/session/source_open.h"
#include "engine/volume/window_messages.h"
#include "platform/faulty_source.h"
#include "platform/memory_source.h"
#include "engine/volume/wide_text.h"
#include "platform/system_error.h"
#include "tests/engine/scaninfo/scan_info_fixtures.h"
#include "tests/support/deleted_files_volume.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/recording_host.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tools.h"

namespace {

// The sector size used for every in-memory source here.
constexpr std::size_t kSector = 512;

class DriveImageTest : public ::testing::Test {
 protected:
  // Opens bytes as the source with totalSectors taken from their length.
  void OpenBytes(const std::vector<std::uint8_t>& bytes) { OpenDevice(std::make_unique<platform::MemorySource>(bytes)); }
  // totalSectors is the byte length divided by 512, rounded down, so a trailing partial sector is
  // not part of the volume.
  void OpenDevice(std::unique_ptr<platform::SourceDevice> device) {
    VOLUMEGEOMETRY geometry;
    geometry.totalSectors = device->SizeInBytes() / kSector;
    geometry.bytesPerSector = kSector;
    EngineSession::UseDevice(std::move(device));
    EngineSession::UseGeometry(geometry);
  }
  TempDir dir;
  std::filesystem::path image = dir / "out.qvi";
  RecordingHost host;
  EngineSession bound{host, EngineSession::RunFlag::Set};  // last: released before the members above
};

// The image length is rounded up to whole chunks of 63 sectors, and the bytes after the volume are
// zeros. For example, 1000 sectors becomes 16 * 63 = 1008, 5000 becomes 80 * 63 = 5040, 1 becomes
// 63, and 1260 is already whole. With 4096-byte sectors the chunk is still 63 sectors.
TEST_F(DriveImageTest, LengthIsWholeChunksWithZerosAfterTheVolume) {
  struct Case {
    std::size_t sectors;
    std::size_t imageSectors;
    std::size_t sectorSize;
  };
  for (Case c : {Case{1000, 1008, 512}, Case{63 * 20, 63 * 20, 512}, Case{1, 63, 512}, Case{5000, 5040, 512},
                 Case{1000, 1008, 4096}}) {
    SCOPED_TRACE(std::to_string(c.sectors) + " sectors of " + std::to_string(c.sectorSize));
    std::filesystem::remove(image);
    std::vector<std::uint8_t> bytes = SeededBytes(c.sectors * c.sectorSize, 7);
    OpenBytes(bytes);
    VOLUMEGEOMETRY geometry;
    geometry.bytesPerSector = static_cast<std::uint16_t>(c.sectorSize);
    geometry.totalSectors = c.sectors;
    // This geometry replaces the 512-byte one that OpenBytes set, so the case's sector size
    // applies.
    EngineSession::UseGeometry(geometry);
    IMAGERESULT result;
    ASSERT_EQ(CreateDriveImage(image.string(), &result), 1);
    std::vector<std::uint8_t> copy = ReadWholeFile(image);
    ASSERT_EQ(copy.size(), c.imageSectors * c.sectorSize);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), copy.begin()));
    EXPECT_TRUE(std::all_of(copy.begin() + static_cast<std::ptrdiff_t>(bytes.size()), copy.end(),
                            [](std::uint8_t b) { return b == 0; }));
    EXPECT_EQ(result.sectorsWritten, c.imageSectors);
    EXPECT_EQ(result.unreadableSectors, 0u);
    EXPECT_EQ(ImageSectorCount(c.sectors), c.imageSectors);
  }
  EXPECT_TRUE(host.messages.empty());
}

// 1000 sectors make 16 chunks. Before each chunk, the sectors done so far (i * 63) are reported
// against the total of 1000.
TEST_F(DriveImageTest, ProgressBeforeEveryChunk) {
  OpenBytes(std::vector<std::uint8_t>(1000 * kSector, 1));
  ASSERT_EQ(CreateDriveImage(image.string()), 1);
  ASSERT_EQ(host.notifications.size(), 16u);
  for (std::size_t i = 0; i < host.notifications.size(); ++i) {
    EXPECT_EQ(host.notifications[i].message, WM_PROGRESS);
    EXPECT_EQ(host.notifications[i].wParam, i * 63);
    EXPECT_EQ(host.notifications[i].lParam, 1000u);
  }
}

// A disk over 2 TiB has more sectors than 32 bits count: progress carries them all.
TEST_F(DriveImageTest, ProgressCountsTheSectorsOfDisksOver2TiB) {
  OpenBytes(std::vector<std::uint8_t>(100 * kSector, 1));
  // 3 TiB / 512 is 6,442,450,944 sectors, which is more than 2^32.
  const std::uint64_t totalSectors = (3ULL << 40) / kSector;
  VOLUMEGEOMETRY disk = session.volume->Geometry();
  disk.totalSectors = totalSectors;
  EngineSession::UseGeometry(disk);
  // Clearing the flag at the first report stops the copy after one notification. The call returns
  // 0 and leaves no file.
  host.onNotify = [](const Notification&) { session.runFlag.store(0); };
  EXPECT_EQ(CreateDriveImage(image.string()), 0);
  ASSERT_EQ(host.notifications.size(), 1u);
  EXPECT_EQ(host.notifications[0].lParam, totalSectors);
  EXPECT_FALSE(std::filesystem::exists(image));
}

TEST_F(DriveImageTest, StopReturnsZeroAndLeavesNoFile) {
  OpenBytes(std::vector<std::uint8_t>(5000 * kSector, 1));
  // Each case resets the flag and sets its own hook.
  for (std::uint64_t stopAt : {0u, 40u}) {  // the first chunk, and one in the middle of a later batch
    SCOPED_TRACE(stopAt);
    session.runFlag.store(1);
    host.onNotify = [stopAt](const Notification& n) {
      if (n.wParam == stopAt * 63) session.runFlag.store(0);
    };
    IMAGERESULT result;
    EXPECT_EQ(CreateDriveImage(image.string(), &result), 0);
    // The chunk whose report cleared the flag is still counted: 63 sectors for stopAt 0, and 41 *
    // 63 = 2583 for stopAt 40.
    EXPECT_EQ(result.sectorsWritten, (stopAt + 1) * 63);
    EXPECT_EQ(result.error, 0);
    EXPECT_FALSE(std::filesystem::exists(image));
  }
}

TEST_F(DriveImageTest, UnreadableSectorsBecomeZerosInTheirPlace) {
  std::vector<std::uint8_t> bytes = SeededBytes(5000 * kSector, 3);
  for (auto& b : bytes) b |= 1;  // no zero byte anywhere, so every zero in the copy is a filled gap
  // 2016 is 32 chunks of 63 sectors.
  const std::vector<std::uint64_t> bad = {5, 70, 71, 999, 2016, 4999};  // 2016 begins the second batch
  std::vector<platform::ByteRange> ranges;
  for (std::uint64_t sector : bad) ranges.push_back({sector * kSector, kSector});
  OpenDevice(std::make_unique<platform::FaultySource>(std::make_unique<platform::MemorySource>(bytes), ranges));
  IMAGERESULT result;
  ASSERT_EQ(CreateDriveImage(image.string(), &result), 1);
  std::vector<std::uint8_t> copy = ReadWholeFile(image);
  ASSERT_EQ(copy.size(), 5040 * kSector);
  for (std::size_t sector = 0; sector < 5000; ++sector) {
    bool isBad = std::find(bad.begin(), bad.end(), sector) != bad.end();
    std::vector<std::uint8_t> expected(kSector, 0);
    if (!isBad) expected.assign(bytes.begin() + sector * kSector, bytes.begin() + (sector + 1) * kSector);
    ASSERT_TRUE(std::equal(expected.begin(), expected.end(), copy.begin() + sector * kSector)) << "sector " << sector;
  }
  EXPECT_EQ(result.unreadableSectors, bad.size());
  ASSERT_EQ(host.messages.size(), 1u);
  // The single message gives the count of unreadable sectors, 6, and the system text for EIO.
  EXPECT_NE(host.messages[0].find("6 sectors could not be read"), std::string::npos) << host.messages[0];
  EXPECT_NE(host.messages[0].find(platform::SystemErrorText(EIO)), std::string::npos);
}

TEST_F(DriveImageTest, FailedWriteIsReportedAndRemovesThePartialImage) {
  OpenBytes(std::vector<std::uint8_t>(1000 * kSector, 1));
  IMAGERESULT result;
  {
    // The braces lift the size limit before the checks below. 1000 sectors is 512000 bytes, which
    // exceeds the 100 KiB limit, so the write fails with EFBIG.
    FileSizeLimit limit(100 * 1024);
    EXPECT_EQ(CreateDriveImage(image.string(), &result), 0);
  }
  EXPECT_EQ(result.error, EFBIG);
  EXPECT_NE(result.errorText.find(platform::SystemErrorText(EFBIG)), std::string::npos) << result.errorText;
  EXPECT_NE(result.errorText.find(image.string()), std::string::npos);
  ASSERT_EQ(host.messages.size(), 1u);
  // The host's message is the error text prefixed with "Error: ". The partial file is removed
  // afterwards.
  EXPECT_EQ(host.messages[0], "Error: " + result.errorText);
  EXPECT_FALSE(std::filesystem::exists(image));
}

TEST_F(DriveImageTest, ExistingDestinationIsNeverReplaced) {
  WriteWholeFile(image, {1, 2, 3});
  OpenBytes(std::vector<std::uint8_t>(100 * kSector, 9));
  IMAGERESULT result;
  // The existing file stops the copy with EEXIST, and its three bytes are left untouched.
  EXPECT_EQ(CreateDriveImage(image.string(), &result), 0);
  EXPECT_EQ(result.error, EEXIST);
  EXPECT_EQ(ReadWholeFile(image), (std::vector<std::uint8_t>{1, 2, 3}));
}

TEST_F(DriveImageTest, NoSourceIsAFailureNotACopy) {
  // No device has been opened, so the call must fail with a nonzero error and create no file.
  IMAGERESULT result;
  EXPECT_EQ(CreateDriveImage(image.string(), &result), 0);
  EXPECT_NE(result.error, 0);
  EXPECT_FALSE(std::filesystem::exists(image));
}

// Real volumes: the image opens as an image source, is recognised exactly like
// the volume, and its scan lists the same items.
class RealImageTest : public DriveImageTest {
 protected:
  // Opens file as an image source, scans it, and returns the listing.
  std::string OpenAndScan(const std::filesystem::path& file, VOLUMEINFO& volumeInfo) {
    // Resets the engine before each open, so the scan of the volume and the scan of its image both
    // start from an empty session.
    ResetEngine();
    EXPECT_EQ(EngineSession::OpenImage(file), 1);
    volumeInfo = SessionVolumeInfo();
    session.runFlag.store(1);
    ScanVolume(SCAN_FILE_SYSTEM);
    std::string listing = DumpTree(session.itemRoot);
    EXPECT_GT(CountFiles(session.itemRoot), 0u) << "the scan found none of the deleted files";
    return listing;
  }
  // Scans the volume, then images it while it is still the open source, then scans the image. The
  // listings must match, the VOLUMEINFO must match byte for byte, and the first totalSectors * 512
  // bytes of the two files must be identical. The image may be longer because it is padded to
  // whole chunks.
  void ImageAndCompare(const std::filesystem::path& volume) {
    VOLUMEINFO original{};
    std::string scanned = OpenAndScan(volume, original);
    ASSERT_EQ(CreateDriveImage(image.string()), 1);
    VOLUMEINFO copied{};
    EXPECT_EQ(OpenAndScan(image, copied), scanned);
    EXPECT_EQ(std::memcmp(&original, &copied, sizeof(VOLUMEINFO)), 0);
    ASSERT_GE(std::filesystem::file_size(image), original.totalSectors * kSector);
    MustRun({"cmp", "-n", std::to_string(original.totalSectors * kSector), volume.string(), image.string()});
  }
};

TEST_F(RealImageTest, FatImageScansLikeTheVolume) {
  // The FAT volume is built with outside tools, so the test is skipped when they are missing.
  if (!HaveTool("mkfs.vfat") || !HaveTool("mcopy")) GTEST_SKIP() << "needs dosfstools and mtools";
  auto volume = dir / "fat16.img";
  MakeFatWithDeletedFiles(volume, dir.path());
  ImageAndCompare(volume);
}

TEST_F(RealImageTest, NtfsImageScansLikeTheVolume) {
  auto volume = dir / "ntfs.img";
  std::string why = MakeNtfsWithDeletedFiles(volume, dir.path());
  // An empty string means the NTFS volume was made. Otherwise it holds the reason for skipping.
  if (!why.empty()) GTEST_SKIP() << why;
  ImageAndCompare(volume);
}

}  // namespace
