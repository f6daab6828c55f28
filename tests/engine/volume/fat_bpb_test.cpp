/*
 * Checks that ReadFatBpb turns a boot sector into the FAT entry width, sector total, cluster count
 * and FAT entry count, or refuses it. One test runs a table of sectors, each made by taking the
 * support builder's FAT16 or FAT32 sector and changing a single field with Changed. The other
 * formats real images with mkfs.vfat when it is installed, reads each first sector back, and
 * compares the parsed fields with the figures fsstat prints for the same image.
 */
#include "engine/volume/fat_bpb.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <regex>

#include "tests/support/boot_builder.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tools.h"

namespace {

// Takes the sector by value and edits that copy, so each case starts from an untouched builder
// sector and no edit leaks into another case.
SectorBytes Changed(SectorBytes s, const std::function<void(SectorBytes&)>& change) {
  change(s);
  return s;
}

struct BpbCase {
  const char* name;
  std::function<SectorBytes()> make;
  std::uint8_t entryBits;         // 0: refused
  // Comes from whichever size field the sector fills; the 40000 case clears the 32-bit field at
  // 0x20, so only the 16-bit field at 0x13 gives the size.
  std::uint64_t totalSectors;
  // Sectors after the data start, divided by sectors a cluster. For the FAT16 sector as made,
  // (131072 - 545) / 4 = 32631.
  std::uint32_t clusterCount;
  // FAT sectors times bytes a sector times 8, divided by the entry width. For 256 FAT sectors of
  // 512 bytes at 16 bits this is 65536. The same FAT read as 12 bits gives 87381, and 4096-byte
  // sectors give 256 * 2048.
  std::uint32_t fatEntryCount;
};

// The builder's FAT16: 1 reserved sector, two FATs of 256 sectors, 512 root
// entries (32 sectors): data from sector 545, 4 sectors a cluster.
const BpbCase kCases[] = {
    {"fat16 as made", Fat16BootSector, 16, 131072, (131072 - 545) / 4, 256 * 256},
    {"fat16 with its size in the 16-bit field",
     [] { return Changed(Fat16BootSector(), [](auto& s) { Put<std::uint16_t>(s, 0x13, 40000); Put<std::uint32_t>(s, 0x20, 0); }); },
     16, 40000, (40000 - 545) / 4, 256 * 256},
    {"fewer than 4085 clusters is fat12",
     [] { return Changed(Fat16BootSector(), [](auto& s) { Put<std::uint16_t>(s, 0x13, 16000); Put<std::uint32_t>(s, 0x20, 0); }); },
     12, 16000, (16000 - 545) / 4, 256 * 512 * 8 / 12},
    {"4096-byte sectors count entries in them",
     [] { return Changed(Fat16BootSector(), [](auto& s) { Put<std::uint16_t>(s, 0x0B, 4096); }); }, 16, 131072,
     (131072 - 1 - 512 - 4) / 4, 256 * 2048},
    {"fat32 as made", Fat32BootSector, 32, 1048576, (1048576 - 32 - 2048) / 8, 1024 * 128},
    {"one FAT", [] { return Changed(Fat16BootSector(), [](auto& s) { s[0x10] = 1; }); }, 16, 131072, (131072 - 289) / 4,
     256 * 256},
    {"no jump", [] { return Changed(Fat16BootSector(), [](auto& s) { s[0] = 0; }); }, 0, 0, 0, 0},
    {"sector size 520", [] { return Changed(Fat16BootSector(), [](auto& s) { Put<std::uint16_t>(s, 0x0B, 520); }); }, 0, 0, 0, 0},
    {"three sectors a cluster", [] { return Changed(Fat16BootSector(), [](auto& s) { s[0x0D] = 3; }); }, 0, 0, 0, 0},
    {"no reserved sector", [] { return Changed(Fat16BootSector(), [](auto& s) { Put<std::uint16_t>(s, 0x0E, 0); }); }, 0, 0, 0, 0},
    {"three FATs", [] { return Changed(Fat16BootSector(), [](auto& s) { s[0x10] = 3; }); }, 0, 0, 0, 0},
    {"no root entries beside a 16-bit FAT size",
     [] { return Changed(Fat16BootSector(), [](auto& s) { Put<std::uint16_t>(s, 0x11, 0); }); }, 0, 0, 0, 0},
    {"no sectors at all", [] { return Changed(Fat16BootSector(), [](auto& s) { Put<std::uint32_t>(s, 0x20, 0); }); }, 0, 0, 0, 0},
    {"ends before its data area", [] { return Changed(Fat16BootSector(), [](auto& s) { Put<std::uint32_t>(s, 0x20, 545); }); },
     0, 0, 0, 0},
    {"too many clusters for 16 bits",
     [] { return Changed(Fat16BootSector(), [](auto& s) { Put<std::uint32_t>(s, 0x20, 4'000'000); }); }, 0, 0, 0, 0},
    {"zero sector", [] { return SectorBytes{}; }, 0, 0, 0, 0},
};

TEST(FatBpbTest, ReadsEachLayoutAndRefusesEachBrokenField) {
  for (const BpbCase& c : kCases) {
    // Tags each failure with the case name, because every case runs inside this single test.
    SCOPED_TRACE(c.name);
    SectorBytes s = c.make();
    std::optional<FATBPB> bpb = ReadFatBpb(s);
    // A refused sector must give no value at all. The fields in the table are then all 0 and are
    // not checked.
    if (c.entryBits == 0) {
      EXPECT_FALSE(bpb.has_value());
      continue;
    }
    // ASSERT ends the test here, so a missing value is never dereferenced below.
    ASSERT_TRUE(bpb.has_value());
    EXPECT_EQ(bpb->entryBits, c.entryBits);
    EXPECT_EQ(bpb->totalSectors, c.totalSectors);
    EXPECT_EQ(bpb->clusterCount, c.clusterCount);
    EXPECT_EQ(bpb->fatEntryCount, c.fatEntryCount);
  }
}

// What fsstat (The Sleuth Kit) says of a volume.
struct FsstatView {
  std::string type;
  std::uint64_t totalSectors = 0;
  std::uint32_t clusterCount = 0;
  std::uint32_t sectorsPerFat = 0;
};

// Each field keeps its empty or zero value when its line is missing from fsstat's output, so the
// comparisons in the test fail rather than crash.
FsstatView Fsstat(const std::filesystem::path& image) {
  std::string out = MustRun({"fsstat", image.string()});
  FsstatView view;
  std::smatch m;
  if (std::regex_search(out, m, std::regex("File System Type: (FAT\\d+)"))) view.type = m[1];
  // fsstat prints the last sector's index, so the count is one more than it. A range of 0 - 131071
  // gives 131072 sectors.
  if (std::regex_search(out, m, std::regex("Total Range: 0 - (\\d+)"))) view.totalSectors = std::stoull(m[1]) + 1;
  // Clusters are numbered from 2, so a range of 2 - N holds N - 1 clusters. For example, 2 - 32632
  // gives 32631.
  if (std::regex_search(out, m, std::regex("Total Cluster Range: 2 - (\\d+)"))) view.clusterCount = std::stoul(m[1]) - 1;
  if (std::regex_search(out, m, std::regex("\\* FAT 0: (\\d+) - (\\d+)"))) {
    // Both ends of the range are inclusive. FAT 0 printed as 1 - 256 gives 256 sectors.
    view.sectorsPerFat = std::stoul(m[2]) - std::stoul(m[1]) + 1;
  }
  return view;
}

TEST(FatBpbTest, AgreesWithFsstatOnVolumesMadeByMkfs) {
  // Skips the test, rather than failing it, on machines that lack either tool.
  if (!HaveTool("mkfs.vfat") || !HaveTool("fsstat")) GTEST_SKIP() << "needs dosfstools and sleuthkit";
  struct Made {
    const char* name;
    std::uint64_t bytes;
    std::vector<std::string> options;
  };
  const Made kMade[] = {
      {"floppy", 1440 * 1024, {"-F", "12"}},
      {"fat12 with 32 KiB clusters, its size in the 32-bit field", 64 << 20, {"-F", "12"}},
      {"fat16 under 65536 sectors", 16 << 20, {"-F", "16"}},
      {"fat16", 64 << 20, {"-F", "16"}},
      {"fat16 on 4096-byte sectors", 64 << 20, {"-F", "16", "-S", "4096"}},
      {"fat32", 40 << 20, {"-F", "32"}},
  };
  TempDir dir;
  for (const Made& made : kMade) {
    SCOPED_TRACE(made.name);
    std::filesystem::path image = dir / "volume.img";
    // One path is reused for every case. Removing the old image first means each volume is
    // formatted onto a fresh sparse file of its own size.
    std::filesystem::remove(image);
    MakeSparseFile(image, made.bytes);
    std::vector<std::string> argv = {"mkfs.vfat"};
    argv.insert(argv.end(), made.options.begin(), made.options.end());
    argv.push_back(image.string());
    MustRun(argv);
    SectorBytes boot{};
    // Only the first sector is read. This is all ReadFatBpb gets, as in the table test above.
    std::ifstream(image, std::ios::binary).read(reinterpret_cast<char*>(boot.data()), boot.size());
    std::optional<FATBPB> bpb = ReadFatBpb(boot);
    ASSERT_TRUE(bpb.has_value());
    FsstatView oracle = Fsstat(image);
    // fsstat names the type as FAT12, FAT16 or FAT32, so the parsed entry width is turned into the
    // same text.
    EXPECT_EQ("FAT" + std::to_string(bpb->entryBits), oracle.type);
    EXPECT_EQ(bpb->totalSectors, oracle.totalSectors);
    EXPECT_EQ(bpb->clusterCount, oracle.clusterCount);
    EXPECT_EQ(bpb->sectorsPerFat, oracle.sectorsPerFat);
    // Widening to 64 bits first keeps the sectors * bytes * 8 product from overflowing before the
    // division by the entry width.
    EXPECT_EQ(bpb->fatEntryCount, std::uint64_t{bpb->sectorsPerFat} * bpb->bytesPerSector * 8 / bpb->entryBits);
  }
}

}  // namespace
