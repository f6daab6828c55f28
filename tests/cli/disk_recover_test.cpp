// retrova-cli on whole disks end to end: an MBR disk made by sfdisk with NTFS
// at sector 63, FAT32, and small FAT16 and FAT12 logical partitions, each
// holding files written and deleted by mtools or through ntfs-3g; a GPT disk
// by sgdisk. Each partition's scan lists every deleted file The Sleuth Kit's
// fls lists at that offset, recover brings them back byte-identical, and so
// does a volume whose partition entry is gone, one whose boot sector is gone,
// and a saved scan of a partition. The disk itself is never written.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "tests/support/partitioned_disk.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tools.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

// index is the number info gives the partition; start and sectors are counted in 512-byte sectors.
struct Part {
  std::uint32_t index;  // as info numbers it
  std::uint64_t start;
  std::uint64_t sectors;
  std::string fileSystem;
};

// NTFS at 63 as old Windows placed it, FAT32, then an extended partition
// holding a FAT16 (its size in the 16-bit field) and a FAT12 volume.
const Part kParts[] = {
    {1, 63, 32705, "NTFS"}, {2, 32768, 73728, "FAT32"}, {3, 108544, 32768, "FAT16"}, {4, 143360, 8192, "FAT12"}};

// The files each volume gets; those under "Trip 2020" and the first two are deleted.
std::map<std::string, Bytes> FilesFor(std::uint32_t seed) {
  // Each file's bytes come from its own seed, so a recovered copy can be checked against FilesFor
  // with the same seed. Only live.txt stays undeleted.
  return {{"Holiday Photo.jpg", SeededBytes(150000, seed)},   {"Meeting notes.txt", SeededBytes(900, seed + 1)},
          {"Trip 2020/Day One.raw", SeededBytes(70000, seed + 2)}, {"Trip 2020/Day Two.raw", SeededBytes(3333, seed + 3)},
          {"live.txt", SeededBytes(3000, seed + 4)}};
}
const std::set<std::string> kDeleted = {"Holiday Photo.jpg", "Meeting notes.txt", "Trip 2020/Day One.raw",
                                        "Trip 2020/Day Two.raw"};

std::string Cli() { return BuiltProgram("retrova-cli").string(); }

// The built program goes first, as argv[0].
ToolResult RunCli(std::vector<std::string> argv) {
  argv.insert(argv.begin(), Cli());
  return RunTool(argv);
}

// Deleted files (not folders) fls lists in the volume at start, with their
// paths: deleted 8.3 names are not used here, so every path is a long name.
std::set<std::string> FlsDeleted(const fs::path& disk, std::uint64_t start) {
  std::set<std::string> paths;
  // -r, -d and -p list deleted entries recursively with full paths, in the volume at the sector
  // given by -o.
  std::istringstream lines(MustRun({"fls", "-r", "-d", "-p", "-o", std::to_string(start), disk.string()}));
  // Only "-/r" and "r/r" lines match, that is files of unknown or regular type. An optional
  // "(realloc)" is allowed after the inode, and $OrphanFiles entries are left out.
  const std::regex file(R"(^[-r]/r \* [0-9-]+(\(realloc\))?:\t(.+)$)");
  std::smatch m;
  for (std::string line; std::getline(lines, line);) {
    if (std::regex_search(line, m, file) && m[2].str().rfind("$OrphanFiles", 0) != 0) paths.insert(m[2].str());
  }
  return paths;
}

// Deleted files (not folders) in the JSON of scan or recover.
std::set<std::string> ScannedDeleted(const std::string& json) {
  std::set<std::string> paths;
  // An entry matches only with "folder":false and "deleted":true right after path, name and size
  // in that order. The "./" is stripped so that the paths compare with fls's.
  const std::regex item(R"re("path":"\./([^"]+)","name":"[^"]*","size":\d+,"folder":false,"deleted":true)re");
  for (auto it = std::sregex_iterator(json.begin(), json.end(), item); it != std::sregex_iterator(); ++it) {
    paths.insert((*it)[1].str());
  }
  return paths;
}

void FillFat(const fs::path& disk, const Part& part, const fs::path& scratch) {
  // mtools takes "@@" and a byte offset inside the image. For the FAT32 partition that offset is
  // 32768 * 512 = 16777216.
  const std::string at = disk.string() + "@@" + std::to_string(part.start * 512);
  MustRun({"mmd", "-i", at, "::/Trip 2020"});
  // Seed index * 10 ties the contents to the partition, so partition 2's files are FilesFor(20).
  for (const auto& [name, bytes] : FilesFor(part.index * 10)) {
    WriteWholeFile(scratch / "local", bytes);
    MustRun({"mcopy", "-i", at, (scratch / "local").string(), "::/" + name});
  }
  MustRun({"mdel", "-i", at, "::/Holiday Photo.jpg", "::/Meeting notes.txt"});
  // mdeltree removes the folder with both its files, so all four names in kDeleted end up deleted
  // and live.txt alone is left.
  MustRun({"mdeltree", "-i", at, "::/Trip 2020"});
}

// The NTFS volume is made apart, filled through an ntfs-3g mount and copied
// in; false when FUSE mounts cannot be had here.
bool MakeNtfs(const fs::path& disk, const Part& part, const fs::path& scratch) {
  const fs::path volume = scratch / "ntfs.part";
  MakeSparseFile(volume, part.sectors * 512);
  // -p writes the partition's start sector into the boot sector, which a volume at sector 63
  // needs.
  MustRun({"mkntfs", "-F", "-Q", "-q", "-L", "SYSTEM", "-p", std::to_string(part.start), volume.string()});
  const fs::path mount = scratch / "mnt";
  fs::create_directory(mount);
  // The NTFS fill goes on only for root with /dev/fuse and a working ntfs-3g mount; otherwise
  // ntfs_ stays false and the NTFS tests skip.
  if (getuid() != 0 || !fs::exists("/dev/fuse") || RunTool({"ntfs-3g", volume.string(), mount.string()}).status != 0) {
    return false;
  }
  fs::create_directory(mount / "Trip 2020");
  for (const auto& [name, bytes] : FilesFor(part.index * 10)) WriteWholeFile(mount / name, bytes);
  fs::remove(mount / "Holiday Photo.jpg");
  fs::remove(mount / "Meeting notes.txt");
  fs::remove_all(mount / "Trip 2020");
  // Unmounting first makes ntfs-3g write everything out before the volume file is copied.
  MustRun({"umount", mount.string()});
  std::ifstream in(volume, std::ios::binary);
  std::fstream out(disk, std::ios::binary | std::ios::in | std::ios::out);
  // The volume is copied in at its partition's byte offset, 63 * 512.
  out.seekp(static_cast<std::streamoff>(part.start * 512));
  out << in.rdbuf();
  return true;
}

class DiskRecoverTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    for (const char* tool : {"sfdisk", "sgdisk", "mkfs.vfat", "mkntfs", "mcopy", "mdeltree", "fls", "mmls"}) {
      // A missing tool returns with scratch_ still null, which makes SetUp skip every test.
      if (!HaveTool(tool)) return;
    }
    ::setenv("MTOOLS_SKIP_CHECK", "1", 1);
    scratch_ = new TempDir;
    const fs::path disk = *scratch_ / "mbr.img";
    // 196608 sectors (96 MiB) leave room past the last logical partition, which ends at sector
    // 151552.
    MakeSparseFile(disk, 196608 * 512);
    // The extended partition of type 5 covers sectors 106496 to 196607 and holds the FAT16 and
    // FAT12 logical partitions.
    std::ofstream(*scratch_ / "table") << "label: dos\nstart=63, size=32705, type=7\nstart=32768, size=73728, type=c\n"
                                          "start=106496, size=90112, type=5\nstart=108544, size=32768, type=6\n"
                                          "start=143360, size=8192, type=1\n";
    // The redirect needs a shell. --no-reread and --no-tell-kernel keep sfdisk from asking the
    // kernel about an image file.
    MustRun({"sh", "-c", "sfdisk --no-reread --no-tell-kernel '" + disk.string() + "' < '" + (*scratch_ / "table").string() + "'"});
    for (const Part& part : kParts) {
      if (part.fileSystem == "NTFS") continue;
      // "FAT32".substr(3) gives "32". --offset is in sectors and the size in 1 KiB blocks, so
      // 73728 sectors are 36864 blocks.
      MustRun({"mkfs.vfat", "-F", part.fileSystem.substr(3), "--offset", std::to_string(part.start), disk.string(),
               std::to_string(part.sectors / 2)});
      FillFat(disk, part, scratch_->path());
    }
    // NTFS goes in last, written over its own partition after the FAT volumes are done.
    ntfs_ = MakeNtfs(disk, kParts[0], scratch_->path());
  }
  static void TearDownTestSuite() {
    delete scratch_;
    scratch_ = nullptr;
  }
  void SetUp() override {
    if (scratch_ == nullptr) GTEST_SKIP() << "needs fdisk, gdisk, dosfstools, mtools, ntfs-3g and sleuthkit";
    // Each test gets its own copy, so a test that edits the disk cannot spoil the next one, and
    // before_ records the copy for TearDown.
    fs::copy_file(*scratch_ / "mbr.img", disk_);
    before_ = ReadWholeFile(disk_);
  }
  void TearDown() override {
    // Tests that change the disk on purpose reset before_, so this checks only that the program
    // wrote nothing.
    if (!before_.empty()) EXPECT_TRUE(ReadWholeFile(disk_) == before_) << "the disk changed";
  }

  // The partition's volume scans as fls lists it and recovers byte-identical.
  void ExpectScannedLikeFlsAndRecovered(const Part& part) {
    SCOPED_TRACE(part.fileSystem);
    ToolResult scan = RunCli({"scan", disk_.string(), "--partition", std::to_string(part.index), "--json", "--quiet"});
    ASSERT_EQ(scan.status, 0) << scan.output;
    EXPECT_NE(scan.output.find("\"fileSystem\":\"" + part.fileSystem + "\""), std::string::npos);
    // The trailing comma keeps 63 from matching a longer number such as 6300.
    EXPECT_NE(scan.output.find("\"volumeStartSector\":" + std::to_string(part.start) + ","), std::string::npos);
    const std::set<std::string> fls = FlsDeleted(disk_, part.start);
    // Checks the fixture itself before the program is judged against it.
    EXPECT_EQ(fls, kDeleted) << "the fixture is not what fls sees";
    EXPECT_EQ(ScannedDeleted(scan.output), fls);
    ExpectRecovered({"--partition", std::to_string(part.index)}, part.index);
  }

  // Recovers with the options into a new folder; the deleted files must come
  // back as they were written.
  void ExpectRecovered(const std::vector<std::string>& options, std::uint32_t index) {
    // Each call gets a new numbered folder, so several recoveries in one test do not mix.
    const fs::path out = dir_ / ("out" + std::to_string(++recoveries_));
    fs::create_directory(out);
    std::vector<std::string> argv = {"recover", disk_.string(), "--to", out.string(), "--quiet"};
    // A single option is a saved-scan path that takes the disk's place; more options are appended
    // to the command.
    if (options.size() == 1) argv[1] = options[0];  // a scan-information file
    if (options.size() > 1) argv.insert(argv.end(), options.begin(), options.end());
    ToolResult result = RunCli(argv);
    ASSERT_EQ(result.status, 0) << result.output;
    for (const auto& [name, bytes] : FilesFor(index * 10)) {
      // Recovered files land under a "#" folder. A live file must not be saved there, and each
      // deleted file must match the bytes written.
      if (kDeleted.count(name) == 0) {
        EXPECT_FALSE(fs::exists(out / "#" / name)) << "a live file was saved: " << name;
      } else {
        EXPECT_TRUE(ReadWholeFile(out / "#" / name) == bytes) << name << " of partition " << index;
      }
    }
  }

  // Built once for the whole suite and shared by every test; ntfs_ says whether MakeNtfs filled
  // the NTFS volume.
  static TempDir* scratch_;
  static bool ntfs_;
  TempDir dir_;
  fs::path disk_ = dir_ / "mbr.img";
  Bytes before_;
  int recoveries_ = 0;
};

TempDir* DiskRecoverTest::scratch_ = nullptr;
bool DiskRecoverTest::ntfs_ = false;

TEST_F(DiskRecoverTest, EachFatPartitionScansLikeFlsAndRecoversByteIdentical) {
  for (const Part& part : kParts) {
    if (part.fileSystem != "NTFS") ExpectScannedLikeFlsAndRecovered(part);
  }
}

TEST_F(DiskRecoverTest, TheNtfsPartitionScansLikeFlsAndRecoversByteIdentical) {
  if (!ntfs_) GTEST_SKIP() << "the NTFS volume's deletions need root, FUSE and ntfs-3g";
  ExpectScannedLikeFlsAndRecovered(kParts[0]);
}

// Points the first data run of the NTFS record naming name at lcn, for
// clusters clusters: a damaged run list. False when no such record is found.
bool PointFirstRunAt(Bytes& disk, const Part& part, const std::string& name, std::uint32_t lcn, std::uint8_t clusters) {
  // NTFS names are UTF-16LE, so each ASCII character is followed by a zero byte.
  std::string wide;
  for (char c : name) wide += {c, '\0'};
  const std::uint64_t begin = part.start * 512;
  const std::uint64_t end = begin + part.sectors * 512;
  // Records are taken as 1024 bytes each, aligned to 1024 from the partition's start. A record
  // must begin with "FILE" and hold the name somewhere.
  for (std::uint64_t record = begin; record + 1024 <= end; record += 1024) {
    const char* bytes = reinterpret_cast<const char*>(disk.data() + record);
    if (std::string(bytes, 4) != "FILE" || std::string(bytes, 1024).find(wide) == std::string::npos) continue;
    // Offset 0x14 of a record holds the offset of its first attribute.
    std::uint32_t at = disk[record + 0x14] | disk[record + 0x15] << 8;
    while (at + 0x22 < 1024) {
      const std::uint8_t* attribute = disk.data() + record + at;
      const std::uint32_t type = attribute[0] | attribute[1] << 8 | attribute[2] << 16 | attribute[3] << 24;
      const std::uint32_t length = attribute[4] | attribute[5] << 8 | attribute[6] << 16;
      // 0xFFFFFFFF ends the attribute list, and a zero length would never advance at.
      if (type == 0xFFFFFFFF || length == 0) break;
      // Type 0x80 is the data attribute, and byte 8 set to 1 marks it non-resident, so it has a
      // run list whose offset sits at 0x20.
      if (type == 0x80 && attribute[8] == 1) {
        std::uint8_t* runs = disk.data() + record + at + (attribute[0x20] | attribute[0x21] << 8);
        // Header 0x31 says one byte of cluster count and three bytes of starting cluster follow,
        // then 0 ends the list. For example, lcn 19993 (0x4E19) is written as 0x19, 0x4E, 0x00.
        const std::uint8_t run[] = {0x31, clusters, static_cast<std::uint8_t>(lcn), static_cast<std::uint8_t>(lcn >> 8),
                                    static_cast<std::uint8_t>(lcn >> 16), 0};
        std::copy(std::begin(run), std::end(run), runs);
        return true;
      }
      at += length;
    }
  }
  return false;
}

TEST_F(DiskRecoverTest, ARunPointingPastItsPartitionReadsAsUnreadNotTheNeighbours) {
  if (!ntfs_) GTEST_SKIP() << "the NTFS volume's deletions need root, FUSE and ntfs-3g";
  const Part& ntfs = kParts[0];
  Bytes disk = ReadWholeFile(disk_);
  // Byte 0x0D of an NTFS boot sector holds its sectors per cluster.
  const std::uint32_t clusterSectors = disk[ntfs.start * 512 + 0x0D];
  ASSERT_NE(clusterSectors, 0u);
  // Sectors past the last partition, marked so that their bytes would show.
  constexpr std::uint64_t kNeighbour = 160000;
  std::fill(disk.begin() + kNeighbour * 512, disk.begin() + (kNeighbour + 1024) * 512, std::uint8_t{0xAB});
  // With 8 sectors per cluster, lcn is (160000 - 63 + 7) / 8 = 19993, which is sector 160007, the
  // first cluster at or past sector 160000. The file's 150000 bytes then take 37 clusters, all
  // inside the marked range.
  const auto lcn = static_cast<std::uint32_t>((kNeighbour - ntfs.start + clusterSectors - 1) / clusterSectors);
  const std::uint64_t clusterBytes = clusterSectors * 512ULL;
  const auto clusters = static_cast<std::uint8_t>((150000 + clusterBytes - 1) / clusterBytes);
  ASSERT_TRUE(PointFirstRunAt(disk, ntfs, "Holiday Photo.jpg", lcn, clusters));
  WriteWholeFile(disk_, disk);
  // The edited disk becomes the baseline, so TearDown checks only that recover changed nothing.
  before_ = disk;

  const fs::path out = dir_ / "out";
  fs::create_directory(out);
  ToolResult result = RunCli({"recover", disk_.string(), "--to", out.string(), "--partition", "1"});
  ASSERT_EQ(result.status, 0) << result.output;
  // The run lies far outside the NTFS partition's 32705 sectors, so the file must come back as
  // zeros and not as the 0xAB bytes.
  EXPECT_NE(result.output.find("unread: 1 files, 150000 bytes written as zeros"), std::string::npos) << result.output;
  EXPECT_TRUE(ReadWholeFile(out / "#" / "Holiday Photo.jpg") == Bytes(150000, 0));
  // The other deleted file, left untouched, still recovers exactly.
  EXPECT_TRUE(ReadWholeFile(out / "#" / "Meeting notes.txt") == FilesFor(10)["Meeting notes.txt"]);
}

TEST_F(DiskRecoverTest, ADiskOfSeveralVolumesAsksWhichAndOneOfOneIsTaken) {
  ToolResult result = RunCli({"scan", disk_.string(), "--quiet"});
  // Status 2 is the usage failure. Four volumes with none chosen, partition 5 of 4, a non-number,
  // --partition with --offset, and --partition with advanced mode all give it.
  EXPECT_EQ(result.status, 2) << result.output;
  EXPECT_NE(result.output.find("holds 4 volumes; choose one with --partition N or --offset SECTOR"), std::string::npos)
      << result.output;
  EXPECT_NE(result.output.find("partition 4: FAT12 volume at sector 143360, 8192 sectors"), std::string::npos)
      << result.output;
  EXPECT_EQ(RunCli({"scan", disk_.string(), "--partition", "5"}).status, 2);
  EXPECT_EQ(RunCli({"scan", disk_.string(), "--partition", "x"}).status, 2);
  EXPECT_EQ(RunCli({"scan", disk_.string(), "--partition", "1", "--offset", "63"}).status, 2);
  EXPECT_EQ(RunCli({"scan", disk_.string(), "--partition", "1", "--mode", "advanced"}).status, 2);

  // A GPT disk whose second partition alone holds a volume.
  const fs::path gpt = dir_ / "gpt.img";
  MakeSparseFile(gpt, 48 << 20);
  // Partition 1 takes sectors 2048 to 18431 and is never formatted. Partition 2 starts at 18432
  // and runs for 49152 sectors, so it is the disk's one volume.
  MustRun({"sgdisk", "-n", "1:2048:+8M", "-n", "2:0:+24M", "-t", "2:0700", gpt.string()});
  // 24576 blocks of 1 KiB are the partition's 49152 sectors.
  MustRun({"mkfs.vfat", "-F", "16", "-n", "GPTDATA", "--offset", "18432", gpt.string(), "24576"});
  const Part gptPart{2, 18432, 49152, "FAT16"};
  FillFat(gpt, gptPart, dir_.path());
  result = RunCli({"scan", gpt.string(), "--json"});
  ASSERT_EQ(result.status, 0) << result.output;
  EXPECT_NE(result.output.find("Using the disk's one volume: partition 2: FAT16 volume at sector 18432"),
            std::string::npos)
      << result.output;
  EXPECT_EQ(ScannedDeleted(result.output), FlsDeleted(gpt, gptPart.start));
  EXPECT_EQ(ScannedDeleted(result.output), kDeleted);
}

TEST_F(DiskRecoverTest, AVolumeWhoseEntryIsGoneIsFoundAndOpenedAtItsOffset) {
  // The FAT32 entry, the second of the table, wiped.
  {
    std::fstream out(disk_, std::ios::binary | std::ios::in | std::ios::out);
    // 0x1BE is where the MBR's partition table starts, and 16 bytes further is the second entry,
    // the FAT32 one.
    out.seekp(0x1BE + 16);
    out.write(std::string(16, '\0').data(), 16);
  }
  before_ = ReadWholeFile(disk_);
  ToolResult info = RunCli({"info", disk_.string(), "--json"});
  ASSERT_EQ(info.status, 0) << info.output;
  EXPECT_EQ(info.output.find("\"startSector\":32768"), std::string::npos) << "the entry is still listed";
  ToolResult volumes = RunCli({"volumes", disk_.string(), "--json", "--quiet"});
  ASSERT_EQ(volumes.status, 0) << volumes.output;
  // With its entry gone, the volume must still be found by its boot sector and marked as outside
  // the table.
  EXPECT_NE(volumes.output.find(R"("startSector":32768,"sectorCount":73728,"fileSystem":"FAT32","label":"","inTable":false,"foundBy":"boot sector")"),
            std::string::npos)
      << volumes.output;
  ToolResult scan = RunCli({"scan", disk_.string(), "--offset", "32768", "--json", "--quiet"});
  ASSERT_EQ(scan.status, 0) << scan.output;
  EXPECT_EQ(ScannedDeleted(scan.output), FlsDeleted(disk_, 32768));
  // Index 2 gives the FAT32 partition's seeds.
  ExpectRecovered({"--offset", "32768"}, 2);
}

TEST_F(DiskRecoverTest, AVolumeWithoutItsBootSectorOpensFromTheBackup) {
  // fls must run before the boot sector is zeroed, while it can still read the volume.
  const std::set<std::string> expected = FlsDeleted(disk_, 32768);
  ZeroSectors(disk_, 32768, 1);
  before_ = ReadWholeFile(disk_);
  ToolResult scan = RunCli({"scan", disk_.string(), "--partition", "2", "--json", "--quiet"});
  ASSERT_EQ(scan.status, 0) << scan.output;
  // 32774 is 32768 + 6, where FAT32 keeps its backup boot sector.
  EXPECT_NE(scan.output.find("\"alternateBootSector\":32774,\"volumeStartSector\":32768,"), std::string::npos)
      << scan.output;
  EXPECT_EQ(ScannedDeleted(scan.output), expected);
  ExpectRecovered({"--partition", "2"}, 2);
  // Without a table entry, --offset finds the copy FAT32 keeps at sector 6.
  ToolResult offset = RunCli({"scan", disk_.string(), "--offset", "32768", "--json"});
  ASSERT_EQ(offset.status, 0) << offset.output;
  EXPECT_EQ(ScannedDeleted(offset.output), expected);
}

TEST_F(DiskRecoverTest, ASavedScanOfAPartitionReopensAtItsPlace) {
  const fs::path saved = dir_ / "twelve.qvs";
  // The scan is saved, then list and recover open the saved file alone, so it must carry the
  // partition's place on the disk.
  ToolResult scan = RunCli({"scan", disk_.string(), "--partition", "4", "--save-scan", saved.string(), "--quiet"});
  ASSERT_EQ(scan.status, 0) << scan.output;
  ToolResult list = RunCli({"list", saved.string(), "--json"});
  ASSERT_EQ(list.status, 0) << list.output;
  EXPECT_NE(list.output.find("\"fileSystem\":\"FAT12\""), std::string::npos);
  EXPECT_NE(list.output.find("\"volumeStartSector\":143360,"), std::string::npos);
  ExpectRecovered({saved.string()}, 4);
}

TEST_F(DiskRecoverTest, ImageAndInfoOfAPartitionAreItsVolume) {
  ToolResult info = RunCli({"info", disk_.string(), "--partition", "3"});
  ASSERT_EQ(info.status, 0) << info.output;
  EXPECT_NE(info.output.find("fileSystem: FAT16\n"), std::string::npos) << info.output;
  EXPECT_NE(info.output.find("totalSectors: 32768\n"), std::string::npos) << info.output;
  const fs::path image = dir_ / "sixteen.qvi";
  ToolResult made = RunCli({"image", disk_.string(), image.string(), "--partition", "3", "--quiet"});
  ASSERT_EQ(made.status, 0) << made.output;
  // The partition's bytes from the disk as copied: sectors 108544 to 141311.
  Bytes volume(before_.begin() + 108544 * 512, before_.begin() + (108544 + 32768) * 512);
  Bytes copy = ReadWholeFile(image);
  ASSERT_GE(copy.size(), volume.size());
  // The image may be longer than the volume, so only its leading bytes are compared.
  copy.resize(volume.size());
  EXPECT_TRUE(copy == volume) << "the image is not the partition's volume";
}

}  // namespace
