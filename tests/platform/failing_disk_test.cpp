// The failing disk the imaging tests stand on, read through the source the
// product opens: bytes outside the bad ranges are the image's, a read touching
// a bad range fails with EIO after returning what lies before it, a healing
// range reads after its failures, and a loop device over the failing file
// fails at the same sectors, with the logical sector size asked for.
#include "tests/support/failing_disk.h"
#include "tests/support/mounts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/source_device.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tools.h"

namespace {

constexpr std::uint64_t kImageBytes = 4 << 20;

struct Fixture {
  TempDir dir;
  std::vector<std::uint8_t> bytes = SeededBytes(kImageBytes, 21);
  std::filesystem::path image = dir / "disk.img";
  Fixture() { WriteWholeFile(image, bytes); }
};

platform::ReadResult ReadInto(platform::SourceDevice& source, std::uint64_t offset, std::vector<std::uint8_t>& out) {
  return source.ReadAt(offset, out.data(), out.size());
}

TEST(FailingDiskTest, FailsExactlyTheBadRanges) {
  Fixture fixture;
  FailingDisk disk(fixture.image, {{1000, 24}, {3 << 20, 8192}});
  if (!disk.Mounted()) GTEST_SKIP() << disk.Why();
  platform::OpenResult opened = platform::OpenSourceDevice(disk.File());
  ASSERT_NE(opened.device, nullptr);
  platform::SourceDevice& source = *opened.device;
  EXPECT_EQ(source.SizeInBytes(), kImageBytes);

  struct Case {
    std::uint64_t offset;
    std::size_t count;
    std::size_t good;  // bytes read before the error; count when no error
  };
  const Case cases[] = {
      {0, 1000, 1000},                                         // up to the first bad byte
      {1024, 2048, 2048},                                      // from just after it
      {999, 2, 0},                                             // straddling its start
      {1023, 1, 0},                                            // its last byte
      {(3 << 20) - 512, 4096, 0},                              // one request crossing into a bad range fails whole
      {(3 << 20) + 8192, (1 << 20) - 8192, (1 << 20) - 8192},  // to the end of the disk
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    std::vector<std::uint8_t> buffer(c.count);
    platform::ReadResult result = ReadInto(source, c.offset, buffer);
    EXPECT_EQ(result.error, c.good == c.count ? 0 : EIO);
    ASSERT_EQ(result.bytesRead, c.good);
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + c.good, fixture.bytes.begin() + c.offset));
  }
  // A large read is passed on in pieces: the pieces before the bad range arrive.
  std::vector<std::uint8_t> large(2 << 20);
  platform::ReadResult result = ReadInto(source, 2 << 20, large);
  EXPECT_EQ(result.error, EIO);
  EXPECT_LT(result.bytesRead, std::size_t{1} << 20);
  EXPECT_TRUE(std::equal(large.begin(), large.begin() + result.bytesRead, fixture.bytes.begin() + (2 << 20)));
}

TEST(FailingDiskTest, HealingRangeReadsAfterItsFailures) {
  Fixture fixture;
  FailingDisk disk(fixture.image, {{4096, 512, 2}});
  if (!disk.Mounted()) GTEST_SKIP() << disk.Why();
  platform::OpenResult opened = platform::OpenSourceDevice(disk.File());
  ASSERT_NE(opened.device, nullptr);
  std::vector<std::uint8_t> sector(512);
  EXPECT_EQ(ReadInto(*opened.device, 4096, sector).error, EIO);
  EXPECT_EQ(ReadInto(*opened.device, 4096, sector).error, EIO);
  ASSERT_EQ(ReadInto(*opened.device, 4096, sector).error, 0);
  EXPECT_TRUE(std::equal(sector.begin(), sector.end(), fixture.bytes.begin() + 4096));
}

TEST(FailingDiskTest, LoopDeviceOverItFailsTheSameSectors) {
  Fixture fixture;
  const std::uint64_t bad = 1 << 20;
  FailingDisk disk(fixture.image, {{bad, 4096}});
  if (!disk.Mounted()) GTEST_SKIP() << disk.Why();
  for (std::uint32_t sectorSize : {512u, 4096u}) {
    SCOPED_TRACE(sectorSize);
    LoopDevice loop(disk.File(), 0, 0, sectorSize);
    if (loop.path().empty()) GTEST_SKIP() << "no loop device: " << MountsUnavailable().value_or("losetup failed");
    platform::OpenResult opened = platform::OpenSourceDevice(loop.path());
    ASSERT_NE(opened.device, nullptr);
    platform::SourceDevice& source = *opened.device;
    EXPECT_TRUE(source.IsBlockDevice());
    EXPECT_EQ(source.SectorSize(), sectorSize);
    EXPECT_EQ(source.SizeInBytes(), kImageBytes);
    std::vector<std::uint8_t> block(4096);
    EXPECT_EQ(ReadInto(source, bad, block).error, EIO);
    ASSERT_EQ(ReadInto(source, bad + 4096, block).error, 0);
    EXPECT_TRUE(std::equal(block.begin(), block.end(), fixture.bytes.begin() + bad + 4096));
    ASSERT_EQ(ReadInto(source, bad - 4096, block).error, 0);
    EXPECT_TRUE(std::equal(block.begin(), block.end(), fixture.bytes.begin() + bad - 4096));
  }
}

// Through the kernel's cache a failed read-ahead can fail good sectors near a
// bad one; the uncached reader fails exactly the bad sector, after a large
// read over it failed.
TEST(FailingDiskTest, UncachedReaderOfTheLoopDeviceFailsOnlyTheBadSector) {
  Fixture fixture;
  const std::uint64_t bad = (2 << 20) + 40960;
  FailingDisk disk(fixture.image, {{bad, 4096}});
  if (!disk.Mounted()) GTEST_SKIP() << disk.Why();
  LoopDevice loop(disk.File(), 0, 0, 4096);
  if (loop.path().empty()) GTEST_SKIP() << "no loop device: " << MountsUnavailable().value_or("losetup failed");
  platform::OpenResult opened = platform::OpenSourceDevice(loop.path());
  ASSERT_NE(opened.device, nullptr);
  std::unique_ptr<platform::SourceDevice> uncached = platform::OpenUncached(*opened.device);
  ASSERT_NE(uncached, nullptr);
  EXPECT_EQ(uncached->SectorSize(), 4096u);
  std::vector<std::uint8_t> large(1 << 20);
  EXPECT_EQ(ReadInto(*uncached, 2 << 20, large).error, EIO);
  std::vector<std::uint8_t> sector(4096);
  for (std::uint64_t at = 2 << 20; at < (3 << 20); at += 4096) {
    platform::ReadResult result = ReadInto(*uncached, at, sector);
    ASSERT_EQ(result.error, at == bad ? EIO : 0) << at;
    if (at != bad) {
      ASSERT_TRUE(std::equal(sector.begin(), sector.end(), fixture.bytes.begin() + at)) << at;
    }
  }
  // Not whole sectors: read through the cache, still right.
  std::vector<std::uint8_t> odd(100);
  ASSERT_EQ(ReadInto(*uncached, 12345, odd).error, 0);
  EXPECT_TRUE(std::equal(odd.begin(), odd.end(), fixture.bytes.begin() + 12345));
  EXPECT_EQ(platform::OpenUncached(*platform::OpenSourceDevice(fixture.image).device), nullptr) << "a file";
}

}  // namespace
