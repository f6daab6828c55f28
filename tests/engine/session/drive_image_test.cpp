// Create Image over in-memory sources, a fault-injecting source, real volumes
// made by the formatting tools, and a destination the kernel refuses to grow.
// The rescue itself is tested in tests/engine/imaging.
#include "engine/session/drive_image.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "engine/imaging/map_file.h"
#include "engine/imaging/rescue_progress.h"
#include "engine/driver/scan_driver.h"
#include "engine/session/session.h"
#include "engine/session/session_operations.h"
#include "engine/session/source_open.h"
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

// What the copy's failure said, as the person read it; empty when none.
std::string FailureText(const IMAGERESULT& result) {
  return result.failure ? frontend::ProblemText(*result.failure).text : std::string();
}

constexpr std::size_t kSector = 512;

class DriveImageTest : public ::testing::Test {
 protected:
  // Opens bytes as the source with totalSectors taken from their length.
  void OpenBytes(const std::vector<std::uint8_t>& bytes) { OpenDevice(std::make_unique<platform::MemorySource>(bytes)); }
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
    std::filesystem::remove(MapPathFor(image.string()));
    std::vector<std::uint8_t> bytes = SeededBytes(c.sectors * c.sectorSize, 7);
    OpenBytes(bytes);
    VOLUMEGEOMETRY geometry;
    geometry.bytesPerSector = static_cast<std::uint16_t>(c.sectorSize);
    geometry.totalSectors = c.sectors;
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

// Progress counts settled sectors of the volume in full 64 bits (a disk over
// 2 TiB has more sectors than 32 bits hold), with the rescue's own figures
// beside it.
TEST_F(DriveImageTest, ProgressCountsSectorsInSixtyFourBits) {
  const std::filesystem::path huge = dir / "huge.img";
  const std::uint64_t sectors = (3ULL << 40) / kSector;  // 3 TiB, a hole on disk
  MakeSparseFile(huge, sectors * kSector);
  platform::OpenResult opened = platform::OpenSourceDevice(huge.string());
  ASSERT_NE(opened.device, nullptr);
  OpenDevice(std::move(opened.device));
  int statuses = 0;
  host.onImagingStatus = [&](const RESCUEPROGRESS& progress) {
    EXPECT_EQ(progress.size, sectors * kSector);
    if (++statuses == 3) session.runFlag.store(0);
  };
  IMAGERESULT result;
  EXPECT_EQ(CreateDriveImage(image.string(), &result), 0);
  ASSERT_GE(statuses, 3);
  std::uint64_t lastDone = 0;
  for (const ProgressReport& report : host.progress) {
    EXPECT_EQ(report.total, sectors);
    EXPECT_GE(report.done, lastDone);
    lastDone = report.done;
  }
  EXPECT_GT(lastDone, 0u);
}

// A stopped copy keeps its image and a map of what is in it, and goes on from
// there to the same image an unstopped copy makes.
TEST_F(DriveImageTest, StopKeepsTheImageAndItsMapToGoOn) {
  std::vector<std::uint8_t> bytes = SeededBytes(5000 * kSector, 1);
  OpenDevice(std::make_unique<platform::FaultySource>(std::make_unique<platform::MemorySource>(bytes),
                                                      std::vector<platform::ByteRange>{{700 * kSector, 3000}}));
  int statuses = 0;
  host.onImagingStatus = [&](const RESCUEPROGRESS&) {
    if (++statuses == 2) session.runFlag.store(0);
  };
  IMAGERESULT result;
  EXPECT_EQ(CreateDriveImage(image.string(), &result), 0);
  EXPECT_EQ(result.error, 0);
  EXPECT_EQ(result.mapPath, MapPathFor(image.string()));
  ASSERT_TRUE(std::filesystem::exists(image));
  ASSERT_TRUE(std::filesystem::exists(result.mapPath));
  EXPECT_TRUE(host.messages.empty());

  host.onImagingStatus = nullptr;
  session.runFlag.store(1);
  EXPECT_EQ(CreateDriveImage(image.string(), &result, IMAGINGCHOICE{true, 0}), 1);
  std::vector<std::uint8_t> copy = ReadWholeFile(image);
  std::fill(bytes.begin() + 700 * kSector, bytes.begin() + 706 * kSector, 0);
  bytes.resize(5040 * kSector, 0);
  EXPECT_EQ(copy, bytes);
  EXPECT_EQ(result.unreadableSectors, 6u);
  EXPECT_EQ(result.unreadableAreas, 1u);
}

TEST_F(DriveImageTest, UnreadableSectorsBecomeZerosInTheirPlace) {
  std::vector<std::uint8_t> bytes = SeededBytes(5000 * kSector, 3);
  for (auto& b : bytes) b |= 1;  // no zero byte anywhere, so every zero in the copy is a filled gap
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
  EXPECT_NE(host.messages[0].find("6 sectors could not be read"), std::string::npos) << host.messages[0];
  EXPECT_NE(host.messages[0].find(platform::SystemErrorText(EIO)), std::string::npos);
}

TEST_F(DriveImageTest, FailedWriteIsReportedAndRemovesThePartialImage) {
  OpenBytes(std::vector<std::uint8_t>(1000 * kSector, 1));
  IMAGERESULT result;
  {
    FileSizeLimit limit(100 * 1024);
    EXPECT_EQ(CreateDriveImage(image.string(), &result), 0);
  }
  EXPECT_EQ(result.error, EFBIG);
  const std::string told = FailureText(result);
  EXPECT_NE(told.find(platform::SystemErrorText(EFBIG)), std::string::npos) << told;
  EXPECT_NE(told.find(image.string()), std::string::npos);
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0], "Error: " + told);
  EXPECT_FALSE(std::filesystem::exists(image));
}

TEST_F(DriveImageTest, ExistingDestinationIsNeverReplaced) {
  WriteWholeFile(image, {1, 2, 3});
  OpenBytes(std::vector<std::uint8_t>(100 * kSector, 9));
  IMAGERESULT result;
  EXPECT_EQ(CreateDriveImage(image.string(), &result), 0);
  EXPECT_EQ(result.error, EEXIST);
  EXPECT_EQ(ReadWholeFile(image), (std::vector<std::uint8_t>{1, 2, 3}));
}

// Going on with an "earlier image" that is the source itself would write
// into the source: refused before anything is opened for writing.
TEST_F(DriveImageTest, TheSourceIsNeverAnImageToGoOnWith) {
  if (!HaveTool("mkfs.vfat")) GTEST_SKIP() << "needs dosfstools";
  const std::filesystem::path volume = dir / "fat.img";
  MakeSparseFile(volume, 32 << 20);
  MustRun({"mkfs.vfat", "-F", "16", volume.string()});
  ASSERT_EQ(EngineSession::OpenImage(volume), 1);
  // A map that fits the source, so only the check stands between the rescue and the source.
  const std::uint64_t domain = std::min<std::uint64_t>(ImageSectorCount(session.volume->Geometry().totalSectors) * kSector,
                                                       std::filesystem::file_size(volume));
  const std::string map = "0 ?\n0 " + std::to_string(domain) + " ?\n";
  WriteWholeFile(MapPathFor(volume.string()), std::vector<std::uint8_t>(map.begin(), map.end()));
  const std::vector<std::uint8_t> before = ReadWholeFile(volume);
  IMAGERESULT result;
  EXPECT_EQ(CreateDriveImage(volume.string(), &result, IMAGINGCHOICE{true, 0}), 0);
  EXPECT_NE(FailureText(result).find("is the source being recovered from"), std::string::npos) << FailureText(result);
  EXPECT_EQ(ReadWholeFile(volume), before);
}

TEST_F(DriveImageTest, NoSourceIsAFailureNotACopy) {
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
    ResetEngine();
    EXPECT_EQ(EngineSession::OpenImage(file), 1);
    volumeInfo = SessionVolumeInfo();
    session.runFlag.store(1);
    ScanVolume(SCAN_FILE_SYSTEM);
    std::string listing = DumpTree(session.itemRoot);
    EXPECT_GT(CountFiles(session.itemRoot), 0u) << "the scan found none of the deleted files";
    return listing;
  }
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
  if (!HaveTool("mkfs.vfat") || !HaveTool("mcopy")) GTEST_SKIP() << "needs dosfstools and mtools";
  auto volume = dir / "fat16.img";
  MakeFatWithDeletedFiles(volume, dir.path());
  ImageAndCompare(volume);
}

TEST_F(RealImageTest, NtfsImageScansLikeTheVolume) {
  auto volume = dir / "ntfs.img";
  std::string why = MakeNtfsWithDeletedFiles(volume, dir.path());
  if (!why.empty()) GTEST_SKIP() << why;
  ImageAndCompare(volume);
}

}  // namespace
