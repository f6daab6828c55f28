// The destination check against real layers: loop devices over a disk image
// (whole, and two partitions made with an offset), ntfs-3g on a loop device
// and on an image file, a bind mount and a symbolic link into a mount. Every
// spelling that leads onto a source must be refused, and everything else
// allowed, the file system that merely holds the images included.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/destination_check.h"
#include "tests/support/mounts.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tools.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kMiB = 1 << 20;

// Which of the sources a destination must be refused for.
struct Row {
  std::string destination;  // below the test folder unless it starts with '/'
  bool partition;           // the loop device of the mounted partition
  bool diskImage;           // the disk image file behind all three loop devices
  bool wholeDisk;           // the loop device over the whole disk image
  bool sibling;             // the loop device of the other partition
  bool fuseImage;           // the image file ntfs-3g reads directly
};

TEST(DestinationCheckTest, RefusesEverySpellingOfTheSourceAndAllowsTheRest) {
  if (auto missing = MountsUnavailable()) GTEST_SKIP() << *missing;
  TempDir dir;
  const fs::path disk = dir / "disk.img";
  const fs::path fuseImage = dir / "fuse.img";
  MakeSparseFile(disk, 48 * kMiB);
  MakeSparseFile(fuseImage, 16 * kMiB);
  ASSERT_TRUE(MakeNtfs(fuseImage.string()));
  LoopDevice wholeDisk(disk);
  LoopDevice partition(disk, 1 * kMiB, 20 * kMiB);
  LoopDevice sibling(disk, 24 * kMiB, 20 * kMiB);
  ASSERT_FALSE(wholeDisk.path().empty() || partition.path().empty() || sibling.path().empty());
  ASSERT_TRUE(MakeNtfs(partition.path()));
  Mount partitionMount(Mount::Kind::Ntfs3g, partition.path(), dir / "part");
  Mount fuseMount(Mount::Kind::Ntfs3g, fuseImage.string(), dir / "fuse");
  ASSERT_TRUE(partitionMount.mounted() && fuseMount.mounted());
  fs::create_directories(dir / "part/sub/deeper");
  fs::create_directories(dir / "other");
  Mount bind(Mount::Kind::Bind, (dir / "part/sub").string(), dir / "bind");
  ASSERT_TRUE(bind.mounted());
  fs::create_symlink(dir / "part", dir / "link");
  fs::create_hard_link(disk, dir / "disk-link.img");

  const std::vector<Row> rows = {
      {"part", true, true, true, false, false},
      {"part/sub", true, true, true, false, false},
      {"part/new.qvi", true, true, true, false, false},
      {"part/sub/deeper/../new.qvs", true, true, true, false, false},
      {"other/../part/new.qvi", true, true, true, false, false},
      {"part/missing/folders/new.qvi", true, true, true, false, false},
      {"link", true, true, true, false, false},
      {"link/new.qvi", true, true, true, false, false},
      {"bind", true, true, true, false, false},
      {"bind/new.qvs", true, true, true, false, false},
      {partition.path(), true, true, true, false, false},
      {"disk.img", true, true, true, true, false},
      {"disk-link.img", true, true, true, true, false},
      {"fuse", false, false, false, false, true},
      {"fuse/new.qvi", false, false, false, false, true},
      {"fuse.img", false, false, false, false, true},
      {"", false, false, false, false, false},  // the file system holding every image
      {"new.qvi", false, false, false, false, false},
      {"other", false, false, false, false, false},
      {"/dev/shm", false, false, false, false, false},
  };
  const std::vector<std::pair<std::string, platform::SourceIdentity>> sources = {
      {"partition", platform::IdentifySource(partition.path())},
      {"disk image", platform::IdentifySource(disk.string())},
      {"whole disk", platform::IdentifySource(wholeDisk.path())},
      {"sibling", platform::IdentifySource(sibling.path())},
      {"fuse image", platform::IdentifySource(fuseImage.string())},
  };
  for (const Row& row : rows) {
    const std::string destination = row.destination.starts_with('/') ? row.destination : (dir / row.destination).string();
    const bool refused[] = {row.partition, row.diskImage, row.wholeDisk, row.sibling, row.fuseImage};
    for (std::size_t s = 0; s < sources.size(); ++s) {
      SCOPED_TRACE(row.destination + " from the " + sources[s].first);
      std::optional<std::string> hazard = platform::DestinationHazard(destination, sources[s].second);
      EXPECT_EQ(hazard.has_value(), refused[s]) << hazard.value_or("allowed");
      if (hazard) {
        EXPECT_NE(hazard->find(destination), std::string::npos) << *hazard;
      }
    }
  }
}

TEST(DestinationCheckTest, SourceThatIsNeitherFileNorDeviceGuardsNothing) {
  TempDir dir;
  const platform::SourceIdentity missing = platform::IdentifySource((dir / "gone.img").string());
  EXPECT_EQ(missing.kind, platform::SourceIdentity::Kind::InMemory);
  EXPECT_FALSE(platform::DestinationHazard(dir.path().string(), missing));
  const platform::SourceIdentity file = platform::IdentifySource((dir.path() / ".").string());
  EXPECT_EQ(file.kind, platform::SourceIdentity::Kind::InMemory);
}

// Partitions of a real disk share bytes with it both ways; siblings do not.
// Loop devices here grow no partition nodes, so this needs a partitioned disk.
TEST(DestinationCheckTest, DiskAndItsPartitionsShareBytes) {
  std::optional<fs::path> partitionDir;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/sys/class/block", error)) {
    if (fs::exists(entry.path() / "partition")) partitionDir = entry.path();
  }
  if (!partitionDir) GTEST_SKIP() << "no partitioned disk on this machine";
  auto deviceOf = [](const fs::path& sysDir) {
    unsigned major = 0, minor = 0;
    char colon = 0;
    std::ifstream(sysDir / "dev") >> major >> colon >> minor;
    return makedev(major, minor);
  };
  const dev_t part = deviceOf(*partitionDir);
  const dev_t diskDevice = deviceOf(fs::canonical(*partitionDir).parent_path());
  const std::vector<dev_t> fromPartition = platform::DevicesSharingBytes(part);
  const std::vector<dev_t> fromDisk = platform::DevicesSharingBytes(diskDevice);
  EXPECT_NE(std::find(fromPartition.begin(), fromPartition.end(), diskDevice), fromPartition.end());
  EXPECT_NE(std::find(fromDisk.begin(), fromDisk.end(), part), fromDisk.end());
}

}  // namespace
