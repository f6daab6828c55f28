/*
 * Tests how the engine opens and reads a source. Reads past the end or over a faulty range yield
 * zeros, and errors are returned to the caller rather than told to the host. Files are opened
 * read-only and left unchanged, and a reset clears the volume record. Sources are an in-memory
 * device, a device wrapping it that fails over given byte ranges, or a real file, installed
 * through EngineSession while a RecordingHost captures any message. It also checks how source
 * names are formed and classified.
 */
#include "engine/session/source_open.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "engine/session/session.h"
#include "engine/volume/source_names.h"
#include "engine/volume/wide_text.h"
#include "platform/faulty_source.h"
#include "platform/memory_source.h"
#include "tests/support/recording_host.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tools.h"

namespace {

class SectorSourceTest : public ::testing::Test {
 protected:
  RecordingHost host;
  // Members are destroyed in reverse order, so the session bound to host is released before host
  // itself.
  EngineSession bound{host};  // last: released before the members above
};

VOLUMEGEOMETRY WholeDiskOf512ByteSectors() {
  VOLUMEGEOMETRY geometry;
  // Only the sector size is set. That is all ReadSectors needs for the reads below.
  geometry.bytesPerSector = 512;
  return geometry;
}

TEST_F(SectorSourceTest, ShortReadAtTheEndLeavesZeros) {
  std::vector<std::uint8_t> bytes(1536, 0xAB);
  EngineSession::UseDevice(std::make_unique<platform::MemorySource>(bytes));
  const Volume& volume = EngineSession::UseGeometry(WholeDiskOf512ByteSectors());
  std::vector<std::uint8_t> buffer(2048, 0xFF);
  // The 1536 bytes hold three sectors. Reading four from sector 2 gives one real sector at bytes
  // 0-511 and zeros where sectors 3 and 4 would be. No error is reported for this.
  EXPECT_TRUE(volume.ReadSectors(buffer, 2).Clean());
  EXPECT_EQ(buffer[0], 0xAB);
  EXPECT_EQ(buffer[511], 0xAB);
  EXPECT_EQ(buffer[512], 0x00);
  EXPECT_EQ(buffer[2047], 0x00);
  std::fill(buffer.begin(), buffer.end(), 0xFF);
  // Far past the end, where the offset would overflow.
  EXPECT_TRUE(volume.ReadSectors(std::span(buffer).first(512), ~0ULL / 2).Clean());
  EXPECT_EQ(buffer[0], 0x00);
  EXPECT_TRUE(host.messages.empty());
}

// A read error reaches the caller with its range and errno; nobody else is
// told, and the sectors around the bad one are read.
TEST_F(SectorSourceTest, ReadErrorIsReportedToTheCallerWithItsRange) {
  auto inner = std::make_unique<platform::MemorySource>(std::vector<std::uint8_t>(8192, 1));
  EngineSession::UseDevice(
      std::make_unique<platform::FaultySource>(std::move(inner), std::vector<platform::ByteRange>{{4096, 512}}));
  const Volume& volume = EngineSession::UseGeometry(WholeDiskOf512ByteSectors());
  std::vector<std::uint8_t> buffer(1536, 0xFF);
  // Sectors 0 to 2 lie before the faulty range, so this read is clean.
  EXPECT_TRUE(volume.ReadSectors(buffer, 0).Clean());
  // Sectors 7 to 9 cover bytes 3584 to 5119. Only sector 8, at 4096, lies in the faulty range.
  const READREPORT report = volume.ReadSectors(buffer, 7);
  ASSERT_EQ(report.Ranges().size(), 1u);
  EXPECT_EQ(report.Ranges()[0].offset, 4096u);
  EXPECT_EQ(report.Ranges()[0].length, 512u);
  EXPECT_EQ(report.Ranges()[0].error, EIO);
  EXPECT_EQ(buffer[0], 1);
  EXPECT_EQ(buffer[512], 0) << "the bad sector reads as zeros";
  EXPECT_EQ(buffer[1024], 1);
  EXPECT_TRUE(host.messages.empty());
}

TEST_F(SectorSourceTest, ADirectoryOrMissingFileCannotBeOpened) {
  TempDir dir;
  // Opening fails with 0 in both cases, and each failure sends the host a message carrying the
  // system's error text.
  EXPECT_EQ(EngineSession::OpenImage(dir.path()), 0);
  EXPECT_EQ(EngineSession::OpenImage(dir / "missing.img"), 0);
  ASSERT_EQ(host.messages.size(), 2u);
  EXPECT_NE(host.messages[0].find("Is a directory"), std::string::npos) << host.messages[0];
  EXPECT_NE(host.messages[1].find("No such file or directory"), std::string::npos) << host.messages[1];
}

// The flags the process holds the source with, read from /proc.
int OpenFlagsOf(const std::filesystem::path& file) {
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    // The error_code form skips entries whose links cannot be read, rather than throwing.
    if (std::filesystem::read_symlink(entry.path(), error) != file) continue;
    std::ifstream info("/proc/self/fdinfo/" + entry.path().filename().string());
    std::string key;
    while (info >> key) {
      if (key == "flags:") {
        std::string octal;
        info >> octal;
        // fdinfo prints the flags in octal, hence base 8.
        return std::stoi(octal, nullptr, 8);
      }
    }
  }
  // -1 means no descriptor of this process points at the file.
  return -1;
}

TEST_F(SectorSourceTest, SourceIsOpenedReadOnlyAndLeftUnchanged) {
  TempDir dir;
  auto image = dir / "disk.img";
  WriteWholeFile(image, SeededBytes(64 * 1024, 3));
  auto before = ReadWholeFile(image);
  auto stamp = std::filesystem::last_write_time(image);
  ASSERT_EQ(OpenSource(0, SOURCE_PHYSICAL_DRIVE, Utf8ToUtf16(image.string())), 1);
  int flags = OpenFlagsOf(image);
  ASSERT_NE(flags, -1);
  EXPECT_EQ(flags & O_ACCMODE, O_RDONLY);
  EXPECT_NE(flags & O_CLOEXEC, 0);
  // 64 KiB of 512-byte sectors is 128 sectors. A plain file has no file system, so its kind is
  // FS_NONE.
  EXPECT_EQ(SessionVolumeInfo().totalSectors, 128u);
  EXPECT_EQ(+SessionVolumeInfo().bytesPerSector, 512);
  EXPECT_EQ(SessionVolumeInfo().fileSystemKind, FS_NONE);
  std::vector<std::uint8_t> buffer(4096);
  EXPECT_TRUE(session.volume->ReadSectors(buffer, 3).Clean());
  // Sector 3 starts at byte 1536, so the 4096 bytes read must match the file from there.
  EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), before.begin() + 3 * 512));
  ResetEngine();
  EXPECT_EQ(ReadWholeFile(image), before);
  // Both the contents and the modification time are checked, so a write that restores the same
  // bytes is still caught.
  EXPECT_EQ(std::filesystem::last_write_time(image), stamp);
}

TEST_F(SectorSourceTest, ResetZeroesEveryByteOfTheVolumeRecord) {
  EngineSession::UseDevice(std::make_unique<platform::MemorySource>(std::vector<std::uint8_t>(4096, 1)));
  VOLUMEGEOMETRY geometry = WholeDiskOf512ByteSectors();
  geometry.totalSectors = 8;
  EngineSession::UseGeometry(geometry);
  session.sourceName = u"kept";
  ResetEngine();
  const VOLUMEINFO info = SessionVolumeInfo();
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&info);
  // Checks every byte of the record, padding included, rather than only its named fields.
  EXPECT_TRUE(std::all_of(bytes, bytes + sizeof(VOLUMEINFO), [](std::uint8_t b) { return b == 0; }));
  // Reset keeps the source name.
  EXPECT_EQ(session.sourceName, u"kept");
  EXPECT_FALSE(session.device.IsOpen());
}

TEST(SourceNamesTest, WindowsFormsAndReopening) {
  EXPECT_EQ(LogicalDriveName(u'C'), u"C:");
  EXPECT_EQ(WindowsDevicePath(LogicalDriveName(u'C')), u"\\\\.\\C:");
  EXPECT_EQ(PhysicalDriveName(u'1'), u"1");
  EXPECT_EQ(WindowsDevicePath(u"D:\\images\\my disk.qvi"), u"\\\\.\\D:\\images\\my disk.qvi");
  struct Case {
    std::u16string name;
    bool wholeDisk;
    int kind;
  } cases[] = {
      {u"E:", false, SOURCE_LOGICAL_DRIVE},
      {u"3", false, SOURCE_PHYSICAL_DRIVE},
      {u"/dev/sdb", true, SOURCE_PHYSICAL_DRIVE},
      {u"/home/u/disk.qvi", false, SOURCE_IMAGE_FILE},
      {u"12", false, SOURCE_IMAGE_FILE},
  };
  // Going by these cases, a single digit is a physical drive number, while two digits such as "12"
  // are taken as an image file name.
  for (const Case& c : cases) EXPECT_EQ(ClassifySourceName(c.name, c.wholeDisk).kind, c.kind) << Utf16ToUtf8(c.name);
}

TEST_F(SectorSourceTest, WindowsDriveLetterFailsCleanly) {
  EXPECT_EQ(OpenSource(u'C', SOURCE_LOGICAL_DRIVE, u""), 0);
  EXPECT_EQ(session.sourceName, u"C:");
  // The failed open still records the drive's name and tells the host exactly once.
  EXPECT_EQ(host.messages.size(), 1u);
}

}  // namespace
