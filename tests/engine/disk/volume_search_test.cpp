#include "engine/disk/volume_search.h"

#include <gtest/gtest.h>

#include <fstream>

#include "engine/disk/partition_table.h"
#include "engine/filesystems/file_system_table.h"
#include "engine/filesystems/volume_opening.h"
#include "engine/volume/file_system.h"
#include "engine/volume/volume.h"
#include "engine/volume/volume_info.h"
#include "platform/faulty_source.h"
#include "tests/support/recording_host.h"
#include "tests/support/partitioned_disk.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tools.h"

namespace {

// One disk made by the tools for the whole suite; each test works on a copy.
class VolumeSearchTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!HaveTool("sfdisk") || !HaveTool("mkfs.vfat") || !HaveTool("mkntfs")) return;
    scratch_ = new TempDir;
    volumes_ = MakeMbrDiskWithVolumes(*scratch_ / "disk.img", scratch_->path());
  }
  static void TearDownTestSuite() {
    delete scratch_;
    scratch_ = nullptr;
  }
  void SetUp() override {
    if (scratch_ == nullptr) GTEST_SKIP() << "needs fdisk, dosfstools and ntfs-3g";
    std::filesystem::copy_file(*scratch_ / "disk.img", dir_ / "disk.img");
  }

  std::shared_ptr<platform::SourceDevice> OpenDevice() {
    return platform::OpenSourceDevice((dir_ / "disk.img").string()).device;
  }
  SourceView Open() { return SourceView(OpenDevice()); }

  VOLUMESEARCH Search(const SourceView& device) {
    OPERATION operation(running_, host_);
    return SearchVolumes(device, ReadPartitionTable(device), operation);
  }

  static TempDir* scratch_;
  static std::vector<DISKVOLUME> volumes_;
  TempDir dir_;
  RecordingHost host_;
  std::atomic<int> running_{1};
};

TempDir* VolumeSearchTest::scratch_ = nullptr;
std::vector<DISKVOLUME> VolumeSearchTest::volumes_;

// What a found volume is compared by.
struct Seen {
  std::uint64_t start;
  std::string fileSystem;
  std::string label;
  bool inTable;
  std::string foundBy;
  bool operator==(const Seen&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Seen& s) {
  return out << s.start << " " << s.fileSystem << " \"" << s.label << "\" " << s.inTable << " " << s.foundBy;
}

std::vector<Seen> SeenOf(const VOLUMESEARCH& search) {
  std::vector<Seen> seen;
  for (const FOUNDVOLUME& v : search.volumes) {
    seen.push_back({v.startSector, FileSystemName(v.fileSystemKind), v.label, v.inTable, VolumeFinderName(v.foundBy)});
  }
  return seen;
}

TEST_F(VolumeSearchTest, ListsEachVolumeOfTheTableOnceWithItsKindAndLabel) {
  SourceView device = Open();
  VOLUMESEARCH search = Search(device);
  EXPECT_TRUE(search.completed);
  std::vector<Seen> expected;
  for (const DISKVOLUME& v : volumes_) expected.push_back({v.startSector, v.fileSystem, v.label, true, "table"});
  EXPECT_EQ(SeenOf(search), expected);
  // NTFS gives its size without the backup boot sector at the partition's end.
  EXPECT_EQ(search.volumes[1].sectorCount, volumes_[1].sectorCount - 1);
  EXPECT_EQ(search.volumes[3].sectorCount, volumes_[3].sectorCount);
}

TEST_F(VolumeSearchTest, FindsVolumesOfAWipedTableAndOpensLostBootSectorsFromTheirBackups) {
  ZeroSectors(dir_ / "disk.img", 0, 1);
  ZeroSectors(dir_ / "disk.img", volumes_[0].startSector, 1);  // FAT32: backup at sector 6
  ZeroSectors(dir_ / "disk.img", volumes_[1].startSector, 1);  // NTFS: backup at the partition's last sector
  SourceView device = Open();
  EXPECT_FALSE(ReadPartitionTable(device).has_value());
  VOLUMESEARCH search = Search(device);
  std::vector<Seen> expected = {
      {volumes_[0].startSector, "FAT32", "FATTHIRTY2", false, "backup boot sector"},
      {volumes_[1].startSector, "NTFS", "NTFSVOL", false, "backup boot sector"},
      {volumes_[2].startSector, "FAT12", "TWELVE", false, "boot sector"},
      {volumes_[3].startSector, "FAT16", "SIXTEEN", false, "boot sector"},
  };
  EXPECT_EQ(SeenOf(search), expected);
  ASSERT_EQ(search.volumes.size(), 4u);
  EXPECT_EQ(search.volumes[0].bootSector, volumes_[0].startSector + 6);
  EXPECT_EQ(search.volumes[1].bootSector, volumes_[1].startSector + volumes_[1].sectorCount - 1);
  EXPECT_EQ(search.volumes[2].bootSector, volumes_[2].startSector);

  // Each opens where it starts, those without a boot sector from their copy.
  for (const FOUNDVOLUME& v : search.volumes) {
    const std::uint64_t alternate = v.foundBy == VOLUMEFINDER::BackupBootSector ? v.bootSector : 0;
    std::unique_ptr<Volume> volume = OpenVolumeAt(device, v.startSector, alternate, v.bytesPerSector);
    ASSERT_NE(volume, nullptr) << v.startSector;
    EXPECT_EQ(volume->Geometry().fileSystemKind, v.fileSystemKind);
    EXPECT_EQ(volume->Geometry().volumeStartSector, v.startSector);
    EXPECT_EQ(volume->Geometry().alternateBootSector, alternate);
    EXPECT_EQ(OpenVolumeAt(device, v.startSector) != nullptr, alternate == 0) << v.startSector;
  }
}

TEST_F(VolumeSearchTest, TableEntryWhoseBootSectorIsGoneOpensFromTheBackup) {
  ZeroSectors(dir_ / "disk.img", volumes_[1].startSector, 1);
  SourceView device = Open();
  VOLUMESEARCH search = Search(device);
  ASSERT_EQ(search.volumes.size(), 4u);
  EXPECT_EQ(SeenOf(search)[1], (Seen{volumes_[1].startSector, "NTFS", "NTFSVOL", true, "backup boot sector"}));
}

TEST_F(VolumeSearchTest, ReportsProgressToTheEndAndStopsWhenAsked) {
  SourceView device = Open();
  EXPECT_TRUE(Search(device).completed);
  std::vector<std::uint64_t> done;
  for (const ProgressReport& report : host_.progress) {
    EXPECT_EQ(report.total, device.Size() / 512);
    done.push_back(report.done);
  }
  ASSERT_FALSE(done.empty());
  EXPECT_TRUE(std::is_sorted(done.begin(), done.end()));
  EXPECT_EQ(done.back(), device.Size() / 512);

  // Stopped after the first MiB, before any volume: the table's volumes are
  // still listed, since they were looked up directly; a wiped table leaves none.
  host_.onProgress = [this](const ProgressReport&) { running_.store(0); };
  VOLUMESEARCH stopped = Search(device);
  EXPECT_FALSE(stopped.completed);
  EXPECT_EQ(stopped.volumes.size(), volumes_.size());
  ZeroSectors(dir_ / "disk.img", 0, 1);
  running_.store(1);
  EXPECT_TRUE(Search(Open()).volumes.empty());
}

TEST_F(VolumeSearchTest, PassesOverUnreadableSectors) {
  ZeroSectors(dir_ / "disk.img", 0, 1);
  // Unreadable: a stretch inside the FAT32 volume, and the FAT12 volume's
  // boot sector, which then has no other copy.
  std::vector<platform::ByteRange> bad = {{4096 * 512, 100 * 512}, {volumes_[2].startSector * 512, 512}};
  SourceView device(std::make_shared<platform::FaultySource>(OpenDevice(), bad));
  VOLUMESEARCH search = Search(device);
  EXPECT_TRUE(search.completed);
  EXPECT_EQ(search.unreadableBytes, 101u * 512);
  std::vector<std::uint64_t> starts;
  for (const FOUNDVOLUME& v : search.volumes) starts.push_back(v.startSector);
  EXPECT_EQ(starts, (std::vector<std::uint64_t>{volumes_[0].startSector, volumes_[1].startSector, volumes_[3].startSector}));
}

// An exFAT card keeps a copy of its boot region from sector 12 on: the copy is
// not a second volume. The label comes from the root directory, and without
// its boot sector and its table entry the volume is found by the copy and
// opens from it.
TEST_F(VolumeSearchTest, ExfatVolumeIsListedOnceAndFoundByItsBackupBootRegion) {
  if (!HaveTool("mkfs.exfat")) GTEST_SKIP() << "needs exfatprogs";
  constexpr std::uint64_t kStart = 2048;
  constexpr std::uint64_t kSectors = 16384;
  const std::filesystem::path disk = dir_ / "exfat.img";
  const std::filesystem::path volume = dir_ / "exfat.part";
  MakeSparseFile(disk, (kStart + kSectors) * 512);
  std::ofstream(dir_ / "table") << "label: dos\nstart=2048, size=16384, type=7\n";
  MustRun({"sh", "-c", "sfdisk --no-reread --no-tell-kernel '" + disk.string() + "' < '" + (dir_ / "table").string() + "'"});
  MakeSparseFile(volume, kSectors * 512);
  MustRun({"mkfs.exfat", "-L", "CARD", volume.string()});
  MustRun({"dd", "if=" + volume.string(), "of=" + disk.string(), "bs=512", "seek=2048", "conv=notrunc", "status=none"});
  const auto open = [&disk] { return SourceView(platform::OpenSourceDevice(disk.string()).device); };
  EXPECT_EQ(SeenOf(Search(open())), (std::vector<Seen>{{kStart, "exFAT", "CARD", true, "table"}}));

  // Its boot sector gone, the partition's volume opens from the backup region.
  ZeroSectors(disk, kStart, 1);
  EXPECT_EQ(SeenOf(Search(open())), (std::vector<Seen>{{kStart, "exFAT", "CARD", true, "backup boot sector"}}));

  ZeroSectors(disk, 0, 1);
  const SourceView wiped = open();
  const VOLUMESEARCH search = Search(wiped);
  EXPECT_EQ(SeenOf(search), (std::vector<Seen>{{kStart, "exFAT", "CARD", false, "backup boot sector"}}));
  ASSERT_EQ(search.volumes.size(), 1u);
  EXPECT_EQ(search.volumes[0].bootSector, kStart + 12);
  std::unique_ptr<Volume> opened = OpenVolumeAt(wiped, kStart, search.volumes[0].bootSector, 512);
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(opened->Geometry().fileSystemKind, FS_EXFAT);
}

}  // namespace
