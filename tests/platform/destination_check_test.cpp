// The destination check against real layers: loop devices over a disk image
// (whole, and two partitions made with an offset), ntfs-3g on a loop device
// and on an image file, a bind mount and a symbolic link into a mount, a
// partitioned loop device with a loop device stacked on a partition, and a
// FUSE passthrough the program knows nothing of. Every spelling that leads
// onto a source must be refused, and everything else allowed, the file
// system that merely holds the images included; while another program holds
// the source for writing, a file system whose writes cannot be followed is
// refused too.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "platform/destination_check.h"
#include "platform/source_device.h"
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

  // The partition's mount is ntfs-3g: while ntfs-3g also holds the fuse
  // image for writing, nothing shows where writes through it land.
  const std::vector<Row> rows = {
      {"part", true, true, true, false, true},
      {"part/sub", true, true, true, false, true},
      {"part/new.qvi", true, true, true, false, true},
      {"part/sub/deeper/../new.qvs", true, true, true, false, true},
      {"other/../part/new.qvi", true, true, true, false, true},
      {"part/missing/folders/new.qvi", true, true, true, false, true},
      {"link", true, true, true, false, true},
      {"link/new.qvi", true, true, true, false, true},
      {"bind", true, true, true, false, true},
      {"bind/new.qvs", true, true, true, false, true},
      {partition.path(), true, true, true, false, false},
      {"disk.img", true, true, true, true, false},
      {"disk-link.img", true, true, true, true, false},
      // ntfs-3g writes where it pleases: refused while the partition's mount
      // or the image's loop devices hold those sources for writing.
      {"fuse", true, true, false, false, true},
      {"fuse/new.qvi", true, true, false, false, true},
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
  const platform::SourceIdentity folder = platform::IdentifySource((dir.path() / ".").string());
  EXPECT_EQ(folder.kind, platform::SourceIdentity::Kind::InMemory);
}

// The principle, not a list: bindfs is a FUSE file system the program has
// never heard of. While a loop device holds the image open for writing,
// writing through any such file system may land in the image; once nothing
// holds it, or on a file system of a real device or in memory, it cannot.
TEST(DestinationCheckTest, WhileTheSourceIsHeldForWritingAFileSystemThatCannotBeFollowedIsRefused) {
  if (auto missing = MountsUnavailable()) GTEST_SKIP() << *missing;
  TempDir dir;
  const fs::path image = dir / "src.img";
  MakeSparseFile(image, 4 * kMiB);
  fs::create_directories(dir / "plain");
  Mount view(Mount::Kind::Bindfs, (dir / "plain").string(), dir / "view");
  ASSERT_TRUE(view.mounted());
  platform::OpenResult opened = platform::OpenSourceDevice(image.string());
  ASSERT_NE(opened.device, nullptr);
  struct Case {
    std::string destination;
    bool refusedWhileHeld;
  };
  const std::vector<Case> cases = {{(dir / "view").string(), true},
                                   {(dir / "view/new.qvi").string(), true},
                                   {(dir / "plain").string(), false},
                                   {"/dev/shm", false}};
  auto expectHeld = [&](bool held) {
    const platform::SourceIdentity source = opened.device->Identify();
    EXPECT_EQ(source.writers, held ? platform::SourceIdentity::Writers::Present : platform::SourceIdentity::Writers::None);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.destination + (held ? " while held" : " while free"));
      std::optional<std::string> hazard = platform::DestinationHazard(c.destination, source);
      EXPECT_EQ(hazard.has_value(), held && c.refusedWhileHeld) << hazard.value_or("allowed");
      if (hazard) {
        EXPECT_NE(hazard->find(image.string() + " is in use by another program"), std::string::npos) << *hazard;
      }
    }
  };
  expectHeld(false);
  {
    LoopDevice attached(image);
    ASSERT_FALSE(attached.path().empty());
    expectHeld(true);
  }
  expectHeld(false);
}

// A partitioned loop device: a sibling partition is another volume and may
// take the files, while the disk, its image, the partition itself and a
// loop device stacked on the partition (followed down to it) may not.
TEST(DestinationCheckTest, PartitionsAndLoopDevicesOverThemAreFollowedToTheirOwnBytes) {
  if (auto missing = MountsUnavailable()) GTEST_SKIP() << *missing;
  TempDir dir;
  const fs::path disk = dir / "disk.img";
  MakeSparseFile(disk, 64 * kMiB);
  ASSERT_EQ(RunTool({"sh", "-c", "printf 'label: dos\\n,24M\\n,24M\\n' | sfdisk -q " + disk.string()}).status, 0);
  LoopDevice whole = LoopDevice::WithPartitions(disk);
  const std::vector<std::string> partitions = whole.Partitions();
  ASSERT_EQ(partitions.size(), 2u) << "no partition nodes for " << whole.path();
  ASSERT_TRUE(MakeExt4(partitions[1]));
  Mount second(Mount::Kind::Kernel, partitions[1], dir / "second");
  LoopDevice stacked(partitions[0]);
  ASSERT_FALSE(stacked.path().empty());
  ASSERT_TRUE(MakeExt4(stacked.path()));
  Mount overFirst(Mount::Kind::Kernel, stacked.path(), dir / "stacked");
  ASSERT_TRUE(second.mounted() && overFirst.mounted());

  struct Row {
    std::string source;
    bool secondRefused;
    bool stackedRefused;
  };
  const std::vector<Row> rows = {
      {partitions[0], false, true},
      {partitions[1], true, false},
      {whole.path(), true, true},
      {disk.string(), true, true},
  };
  for (const Row& row : rows) {
    const platform::SourceIdentity source = platform::IdentifySource(row.source);
    for (const auto& [destination, refused] : {std::pair{dir / "second/new.qvi", row.secondRefused},
                                               std::pair{dir / "stacked/new.qvi", row.stackedRefused}}) {
      SCOPED_TRACE(destination.string() + " from " + row.source);
      std::optional<std::string> hazard = platform::DestinationHazard(destination.string(), source);
      EXPECT_EQ(hazard.has_value(), refused) << hazard.value_or("allowed");
    }
  }
}

// Partitions of a disk share bytes with it both ways; siblings do not. The
// disk is an image with two partitions (sfdisk) on a loop device that shows them.
TEST(DestinationCheckTest, DiskAndItsPartitionsShareBytes) {
  if (auto missing = MountsUnavailable()) GTEST_SKIP() << *missing;
  if (!HaveTool("sfdisk") || !HaveTool("partx")) GTEST_SKIP() << "needs sfdisk and partx (package util-linux)";
  TempDir dir;
  const fs::path image = dir / "disk.img";
  MakeSparseFile(image, 16 * kMiB);
  MustRun({"sh", "-c", "printf 'label: dos\\n2048,8192\\n,\\n' | sfdisk -q \"$0\"", image.string()});
  const LoopDevice disk = LoopDevice::WithPartitions(image);
  ASSERT_FALSE(disk.path().empty());
  const std::vector<std::string> partitions = disk.Partitions();
  ASSERT_EQ(partitions.size(), 2u);
  auto deviceOf = [](const std::string& node) {
    struct stat status {};
    EXPECT_EQ(::stat(node.c_str(), &status), 0) << node;
    return status.st_rdev;
  };
  const dev_t whole = deviceOf(disk.path());
  const dev_t first = deviceOf(partitions[0]);
  const dev_t second = deviceOf(partitions[1]);
  const auto shares = [](dev_t device, dev_t other) {
    const std::vector<dev_t> sharing = platform::DevicesSharingBytes(device);
    return std::find(sharing.begin(), sharing.end(), other) != sharing.end();
  };
  EXPECT_TRUE(shares(first, whole));
  EXPECT_TRUE(shares(whole, first));
  EXPECT_TRUE(shares(whole, second));
  EXPECT_FALSE(shares(first, second));
  EXPECT_FALSE(shares(second, first));
}

}  // namespace
