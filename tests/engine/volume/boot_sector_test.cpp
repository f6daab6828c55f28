/*
 * Checks the four boot-sector layout tests and the recognition that turns a boot sector into
 * volume records. Sectors come from the builder helpers, and Changed edits one field at a time on
 * a copy. Each case states which of the FAT12, FAT16, FAT32 and NTFS tests must accept the sector.
 * RecogniseTest puts one sector into a zero-filled in-memory image and runs RecogniseBootSector on
 * sector 0, then on an alternate sector when one is set. It converts the geometry found with
 * ToVolumeInfo, and the tests trace each VOLUMEINFO field back to the boot-sector bytes it came
 * from.
 */
#include "engine/filesystems/file_system_table.h"
#include "engine/filesystems/volume_opening.h"
#include "engine/volume/boot_sector.h"

#include <gtest/gtest.h>

#include <functional>

#include "engine/volume/volume.h"
#include "platform/memory_source.h"
#include "tests/support/boot_builder.h"

namespace {

// One boot sector and the verdict each of the four layout tests must give; a sector that no test
// may accept has all four flags false.
struct RecognitionCase {
  const char* name;
  std::function<SectorBytes()> make;
  bool fat12, fat16, fat32, ntfs;
};

// The sector is taken by value, so the edit lands on a copy and the builder's sector is left as it
// was.
SectorBytes Changed(SectorBytes s, const std::function<void(SectorBytes&)>& change) {
  change(s);
  return s;
}

SectorBytes Floppy() { return Fat12BootSector(); }

// A FAT16 volume under 65536 sectors: its size in the 16-bit total, the
// 32-bit one 0, and drive number 0x80 at 0x24, where NTFS has its own 0x80.
SectorBytes SmallFat16() {
  return Changed(Fat16BootSector(), [](auto& s) {
    Put<std::uint16_t>(s, 0x13, 40000);
    Put<std::uint32_t>(s, 0x20, 0);
    s[0x24] = 0x80;
  });
}

// Offsets follow the standard boot-sector layouts: 0x0B sector size, 0x0D sectors per cluster,
// 0x0E reserved sectors, 0x10 FAT count, 0x11 root entries, 0x13 and 0x20 the 16- and 32-bit
// totals, and 0x16 the 16-bit FAT size. NTFS has its total at 0x28, its MFT and mirror clusters at
// 0x30 and 0x38, and its record sizes at 0x40 and 0x44. Most rows change one field of a sector
// that is otherwise accepted, so a false row names the one rule that refuses it.
const RecognitionCase kCases[] = {
    {"fat16 as made", Fat16BootSector, false, true, false, false},
    {"fat32 as made", Fat32BootSector, false, false, true, false},
    {"ntfs as made", NtfsBootSector, false, false, false, true},
    {"fat16 below 65536 sectors in the 16-bit total", SmallFat16, false, true, false, false},
    {"fat16 with both totals set: the 16-bit one counts",
     [] { return Changed(SmallFat16(), [](auto& s) { Put<std::uint32_t>(s, 0x20, 40000); }); }, false, true, false, false},
    {"fat12 floppy with 224 root entries", Floppy, true, false, false, false},
    {"fat12 of 65536 sectors with 512 root entries (large clusters)",
     [] { return Changed(Fat16BootSector(), [](auto& s) { s[0x0D] = 64; Put<std::uint16_t>(s, 0x16, 8); }); },
     true, false, false, false},
    {"fat16 root entries 224", [] { return Changed(Fat16BootSector(), [](auto& s) { Put<std::uint16_t>(s, 0x11, 224); }); },
     false, true, false, false},
    {"fat16 without root entries",
     [] { return Changed(Fat16BootSector(), [](auto& s) { Put<std::uint16_t>(s, 0x11, 0); }); }, false, false, false, false},
    {"fat16 whose FATs and root fill the volume",
     [] { return Changed(SmallFat16(), [](auto& s) { Put<std::uint16_t>(s, 0x13, 513 + 32); }); }, false, false, false, false},
    {"near jump E9", [] { return Changed(Fat16BootSector(), [](auto& s) { s[0] = 0xE9; s[2] = 0x00; }); }, false, false, false, false},
    {"near jump on a floppy", [] { return Changed(Floppy(), [](auto& s) { s[0] = 0xE9; s[2] = 0x00; }); }, false, false, false, false},
    {"near jump on ntfs", [] { return Changed(NtfsBootSector(), [](auto& s) { s[0] = 0xE9; s[2] = 0x00; }); }, false, false, false, false},
    {"zero second jump byte", [] { return Changed(Fat32BootSector(), [](auto& s) { s[1] = 0; }); }, false, false, false, false},
    {"one FAT", [] { return Changed(Fat16BootSector(), [](auto& s) { s[0x10] = 1; }); }, false, false, false, false},
    {"floppy with one FAT", [] { return Changed(Floppy(), [](auto& s) { s[0x10] = 1; }); }, false, false, false, false},
    {"odd sectors per cluster", [] { return Changed(Fat32BootSector(), [](auto& s) { s[0x0D] = 3; }); }, false, false, false, false},
    {"one sector per cluster", [] { return Changed(Fat32BootSector(), [](auto& s) { s[0x0D] = 1; }); }, false, false, true, false},
    {"sector size 520", [] { return Changed(Fat16BootSector(), [](auto& s) { Put<std::uint16_t>(s, 0x0B, 520); }); }, false, false, false, false},
    {"sector size 4096", [] { return Changed(Fat16BootSector(), [](auto& s) { Put<std::uint16_t>(s, 0x0B, 4096); }); }, false, true, false, false},
    {"fat16 without reserved sectors", [] { return Changed(Fat16BootSector(), [](auto& s) { Put<std::uint16_t>(s, 0x0E, 0); }); }, false, false, false, false},
    {"fat16 with blank type label", [] { return Changed(Fat16BootSector(), [](auto& s) { Put<std::uint32_t>(s, 0x39, 0); }); }, false, false, false, false},
    {"fat32 root cluster 3", [] { return Changed(Fat32BootSector(), [](auto& s) { Put<std::uint32_t>(s, 0x2C, 3); }); }, false, false, false, false},
    {"fat32 backup boot 0", [] { return Changed(Fat32BootSector(), [](auto& s) { Put<std::uint16_t>(s, 0x32, 0); }); }, false, false, false, false},
    {"fat32 fsinfo 2", [] { return Changed(Fat32BootSector(), [](auto& s) { Put<std::uint16_t>(s, 0x30, 2); }); }, false, false, false, false},
    {"ntfs with FAT total", [] { return Changed(NtfsBootSector(), [](auto& s) { Put<std::uint32_t>(s, 0x20, 1); }); }, false, false, false, false},
    {"ntfs with root entries", [] { return Changed(NtfsBootSector(), [](auto& s) { Put<std::uint16_t>(s, 0x11, 512); }); }, false, false, false, false},
    {"ntfs with sectors per FAT", [] { return Changed(NtfsBootSector(), [](auto& s) { Put<std::uint16_t>(s, 0x16, 1); }); }, false, false, false, false},
    {"ntfs drive 0x00", [] { return Changed(NtfsBootSector(), [](auto& s) { s[0x24] = 0; }); }, false, false, false, false},
    {"ntfs reserved byte set", [] { return Changed(NtfsBootSector(), [](auto& s) { s[0x25] = 1; }); }, false, false, false, false},
    {"ntfs odd record size 0xF5", [] { return Changed(NtfsBootSector(), [](auto& s) { s[0x40] = 0xF5; }); }, false, false, false, false},
    {"ntfs index size 0", [] { return Changed(NtfsBootSector(), [](auto& s) { s[0x44] = 0; }); }, false, false, false, false},
    {"ntfs mft cluster 0", [] { return Changed(NtfsBootSector(), [](auto& s) { Put<std::uint64_t>(s, 0x30, 0); }); }, false, false, false, false},
    {"ntfs mirror all ones", [] { return Changed(NtfsBootSector(), [](auto& s) { Put<std::uint64_t>(s, 0x38, ~0ULL); }); }, false, false, false, false},
    {"ntfs total 0", [] { return Changed(NtfsBootSector(), [](auto& s) { Put<std::uint64_t>(s, 0x28, 0); }); }, false, false, false, false},
    {"zero sector", [] { return SectorBytes{}; }, false, false, false, false},
};

// Every case goes through all four tests, so a layout that a second test also accepts fails here.
// An example is a small FAT16 sector with 0x80 at 0x24, the byte NTFS checks there.
TEST(BootSectorTest, EachTestAcceptsExactlyItsOwnLayout) {
  for (const RecognitionCase& c : kCases) {
    SectorBytes s = c.make();
    EXPECT_EQ(IsFat12BootSector(s), c.fat12) << c.name;
    EXPECT_EQ(IsFat16BootSector(s), c.fat16) << c.name;
    EXPECT_EQ(IsFat32BootSector(s), c.fat32) << c.name;
    EXPECT_EQ(IsNtfsBootSector(s), c.ntfs) << c.name;
  }
}

class RecogniseTest : public ::testing::Test {
 protected:
  // An image whose sector `at` holds boot; the rest zero.
  void Load(const SectorBytes& boot, std::size_t sectors = 64, std::size_t at = 0) {
    // The image is zero-filled first, so every sector but `at` reads as blank. `at` must be below
    // `sectors`, or the copy runs past the end of the image.
    image_.assign(sectors * 512, 0);
    std::copy(boot.begin(), boot.end(), image_.begin() + static_cast<std::ptrdiff_t>(at * 512));
  }

  // Recognises the boot sector at sector 0 of the image (then at the
  // alternate sector, when set) into info. 1 when recognised, else 0, with
  // info as it was.
  int RecogniseVolume() {
    // Start sector 0 is passed on both tries, so a boot sector found at the alternate place still
    // describes a volume that starts at sector 0.
    std::optional<VOLUMEGEOMETRY> geometry = RecogniseBootSector(SectorAt(0), 0);
    // An alternate of 0 means none is set, since sector 0 has already been tried.
    if (!geometry && alternate != 0) geometry = RecogniseBootSector(SectorAt(alternate), 0);
    if (!geometry) return 0;
    // info is written only when recognition succeeds, and UnrecognisedLeavesVolumeInfoAlone
    // depends on that.
    info = ToVolumeInfo(*geometry);
    return 1;
  }
  // Reads 512 bytes at sector * 512 with no bounds check, so the sector has to lie within image_.
  std::span<const std::uint8_t> SectorAt(std::uint64_t sector) const { return {image_.data() + sector * 512, 512}; }

  std::vector<std::uint8_t> image_;
  VOLUMEINFO info{};            // what the last recognition found
  std::uint64_t alternate = 0;  // where to look when sector 0 is no boot sector
};

TEST_F(RecogniseTest, Fat16FieldsComeFromTheBootSector) {
  Load(Fat16BootSector());
  ASSERT_EQ(RecogniseVolume(), 1);
  const VOLUMEINFO& v = info;
  EXPECT_EQ(v.fileSystemKind, FS_FAT16);
  EXPECT_EQ(v.fatKind, 1);
  EXPECT_EQ(+v.bytesPerSector, 512);
  EXPECT_EQ(v.sectorsPerCluster, 4);
  EXPECT_EQ(v.sectorsPerFat, 256);
  // Each 512-byte sector of a FAT16 table holds 256 two-byte entries, so 256 sectors give 65536
  // entries.
  EXPECT_EQ(v.fatEntryCount, 256u * 256);
  EXPECT_EQ(v.totalSectors, 131072u);
  // With one reserved sector the first FAT starts at 1, the second at 1 + 256 = 257, and data at
  // 257 + 256 = 513.
  EXPECT_EQ(v.fat1Sector, 1u);
  EXPECT_EQ(v.fat2Sector, 257u);
  EXPECT_EQ(v.dataSector, 513u);
}

// A FAT volume is told from another of the same layout by its volume ID and
// label, kept only where the extended boot signature says they are there.
TEST_F(RecogniseTest, FatIdentityFollowsTheExtendedBootSignature) {
  struct Case {
    const char* name;
    SectorBytes (*make)();
    std::size_t at;  // the signature's place
    std::uint8_t signature;
    bool label;  // the label counts too
  } cases[] = {
      {"fat16 0x29", Fat16BootSector, 0x26, 0x29, true}, {"fat16 0x28", Fat16BootSector, 0x26, 0x28, false},
      {"fat16 none", Fat16BootSector, 0x26, 0x00, false}, {"fat32 0x29", Fat32BootSector, 0x42, 0x29, true},
      {"fat32 0x28", Fat32BootSector, 0x42, 0x28, false}, {"fat32 none", Fat32BootSector, 0x42, 0x00, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Builds the sector with the given ID and a label of one letter followed by spaces, and
    // returns the serial that recognition kept.
    auto identity = [&](std::uint32_t id, char labelStart) {
      Load(Changed(c.make(), [&](auto& s) {
        s[c.at] = c.signature;
        Put<std::uint32_t>(s, c.at + 1, id);
        // The label's 11 bytes are blanked to spaces first, so only its first letter differs
        // between calls.
        std::fill_n(s.begin() + static_cast<std::ptrdiff_t>(c.at + 5), 11, ' ');
        s[c.at + 5] = static_cast<std::uint8_t>(labelStart);
      }));
      EXPECT_EQ(RecogniseVolume(), 1);
      return info.volumeSerialNumber;
    };
    const std::uint64_t made = identity(0x1234ABCD, 'A');
    const bool kept = c.signature != 0;
    // The ID fills only the low 32 bits of the serial. With no signature it is dropped, and those
    // bits stay 0.
    EXPECT_EQ(made & 0xFFFFFFFFu, kept ? 0x1234ABCDu : 0u);
    // Both 0x28 and 0x29 keep the ID, so a different ID changes the serial under either signature.
    EXPECT_EQ(identity(0x1234ABCE, 'A') != made, kept) << "another ID";
    // The label counts only under 0x29, so changing its first letter changes the serial only in
    // those rows.
    EXPECT_EQ(identity(0x1234ABCD, 'B') != made, c.label) << "another label";
  }
}

// FAT12 and small FAT16 take their size from whichever total is set and
// count their FAT's entries in the volume's own sector size; a root other
// than the usual 512 entries is kept in the record, 512 itself as 0, as
// every earlier record holds it.
TEST_F(RecogniseTest, SmallFatVolumesKeepTheirSizeEntryCountAndRoot) {
  struct Case {
    const char* name;
    SectorBytes boot;
    std::uint8_t kind;
    std::uint64_t totalSectors;
    std::uint32_t fatEntryCount;
    std::uint16_t storedRootEntries;
  };
  // For the floppy, 9 FAT sectors of 512 bytes at 1.5 bytes per entry give 9 * 512 * 2 / 3 = 3072
  // entries. With 4096-byte sectors each FAT sector holds 2048 two-byte entries, so the count is
  // 256 * 2048.
  const Case cases[] = {
      {"floppy", Floppy(), FS_FAT12, 2880, 9 * 512 * 2 / 3, 224},
      {"small fat16", SmallFat16(), FS_FAT16, 40000, 256 * 256, 0},
      {"fat16 of 4096-byte sectors",
       Changed(SmallFat16(), [](auto& s) { Put<std::uint16_t>(s, 0x0B, 4096); }), FS_FAT16, 40000, 256 * 2048, 0},
  };
  for (const Case& c : cases) {
    Load(c.boot);
    ASSERT_EQ(RecogniseVolume(), 1) << c.name;
    EXPECT_EQ(info.fileSystemKind, c.kind) << c.name;
    EXPECT_EQ(info.fatKind, 1) << c.name;
    EXPECT_EQ(info.totalSectors, c.totalSectors) << c.name;
    EXPECT_EQ(info.fatEntryCount, c.fatEntryCount) << c.name;
    EXPECT_EQ(std::uint16_t{info.rootEntries}, c.storedRootEntries) << c.name;
    const VOLUMEGEOMETRY back = GeometryFromVolumeInfo(info);
    // GeometryFromVolumeInfo turns a stored 0 back into 512, so the round trip gives the root size
    // the boot sector had.
    EXPECT_EQ(back.rootEntries, c.storedRootEntries != 0 ? c.storedRootEntries : 512) << c.name;
  }
}

TEST_F(RecogniseTest, Fat32KeepsLow16BitsOfALargeFatButUsesItWhole) {
  // 0x24 holds the FAT32 32-bit FAT size, and 0x12345 does not fit in 16 bits.
  Load(Changed(Fat32BootSector(), [](auto& s) { Put<std::uint32_t>(s, 0x24, 0x12345); }));
  ASSERT_EQ(RecogniseVolume(), 1);
  const VOLUMEINFO& v = info;
  EXPECT_EQ(v.fileSystemKind, FS_FAT32);
  EXPECT_EQ(v.fatKind, 2);
  // The record keeps only 0x2345, but the entry count and the FAT places below use the whole
  // 0x12345, at 128 four-byte entries per 512-byte sector.
  EXPECT_EQ(v.sectorsPerFat, 0x2345);
  EXPECT_EQ(v.fatEntryCount, 0x12345u * 128);
  EXPECT_EQ(v.fat1Sector, 32u);
  EXPECT_EQ(v.fat2Sector, 32u + 0x12345);
  // Data starts after 32 reserved sectors and two FATs: 32 + 2 * 0x12345.
  EXPECT_EQ(v.dataSector, 32u + 2 * 0x12345);
  EXPECT_EQ(v.totalSectors, 1048576u);
}

// mkfs.fat writes the size of a FAT32 volume under 65536 sectors into the
// 16-bit field and leaves the 32-bit one 0.
TEST_F(RecogniseTest, SmallFat32TakesItsSizeFromThe16BitField) {
  Load(Changed(Fat32BootSector(), [](auto& s) {
    Put<std::uint16_t>(s, 0x13, 40960);
    Put<std::uint32_t>(s, 0x20, 0);
  }));
  ASSERT_EQ(RecogniseVolume(), 1);
  EXPECT_EQ(info.fileSystemKind, FS_FAT32);
  EXPECT_EQ(info.totalSectors, 40960u);
}

TEST_F(RecogniseTest, NtfsRecordSizesFollowTheSignedByteRule) {
  Load(NtfsBootSector());
  ASSERT_EQ(RecogniseVolume(), 1);
  const VOLUMEINFO& v = info;
  EXPECT_EQ(v.fileSystemKind, FS_NTFS);
  // As a signed byte 0xF6 is -10, so a file record is 2^10 = 1024 bytes, which is two 512-byte
  // blocks. The index byte 1 means one cluster of 8 sectors, which is eight blocks.
  EXPECT_EQ(v.sectorsPerFileRecord, 2);
  EXPECT_EQ(v.sectorsPerIndexRecord, 8);
  EXPECT_EQ(v.mftCluster, 4u);
  EXPECT_EQ(v.mftMirrorCluster, 2u);
  EXPECT_EQ(v.totalSectors, 204799u);
  EXPECT_EQ(v.volumeSerialNumber, 0x1122334455667788ULL);
  // NTFS has no FAT regions, so the FAT-only fields stay 0.
  EXPECT_EQ(v.dataSectorLow, 0u);
  EXPECT_EQ(v.dataSectorTop, 0u);
  EXPECT_EQ(v.fatKind, 0);
}

// Record sizes are counted in 512-byte blocks on every sector size, whether
// the byte gives bytes (negative) or clusters (positive).
TEST_F(RecogniseTest, NtfsRecordSizesCountBlocksOf512BytesOnEverySectorSize) {
  struct Case {
    std::uint16_t bytesPerSector;
    std::uint8_t sectorsPerCluster, fileRecord, indexRecord, blocksPerFile, blocksPerIndex;
  };
  // Worked rows: with 512-byte sectors and 2 per cluster, 0x7E is 126 clusters * 2 = 252 blocks,
  // while 0x80 is -128 and 2^128 bytes cannot be held, so it gives 0. With 4096-byte sectors, 0xF4
  // is -12, so 4096 bytes or 8 blocks, and 0x04 is 4 clusters of 4096 bytes, 32 blocks.
  const Case cases[] = {
      {512, 8, 0xF6, 0x01, 2, 8},   {512, 1, 0x02, 0x08, 2, 8},   {512, 2, 0x80, 0x7E, 0, 252},
      {4096, 1, 0x01, 0x01, 8, 8},  {4096, 2, 0xF4, 0xF4, 8, 8},  {4096, 1, 0xF6, 0x04, 2, 32},
      {1024, 1, 0x01, 0xF4, 2, 8},
      // Sizes past what the byte holds come out as 0, which every reader refuses.
      {512, 128, 0x06, 0x01, 0, 128}, {4096, 1, 0xEC, 0x40, 0, 0},
  };
  // In the last two rows, 6 clusters of 128 sectors make 768 blocks and -20 makes 2^20 bytes, 2048
  // blocks. Both exceed 255, so the byte-sized record fields read 0.
  for (const Case& c : cases) {
    Load(Changed(NtfsBootSector(), [&](auto& s) {
      Put<std::uint16_t>(s, 0x0B, c.bytesPerSector);
      s[0x0D] = c.sectorsPerCluster;
      s[0x40] = c.fileRecord;
      s[0x44] = c.indexRecord;
    }));
    ASSERT_EQ(RecogniseVolume(), 1) << c.bytesPerSector << " " << +c.fileRecord;
    EXPECT_EQ(info.sectorsPerFileRecord, c.blocksPerFile) << c.bytesPerSector << " " << +c.fileRecord;
    EXPECT_EQ(info.sectorsPerIndexRecord, c.blocksPerIndex) << c.bytesPerSector << " " << +c.indexRecord;
  }
}

TEST_F(RecogniseTest, AlternateBootSectorIsTriedOnlyWhenSet) {
  // The boot sector sits at sector 6 of 64 and sector 0 stays zero, so the first call finds
  // nothing.
  Load(Fat32BootSector(), 64, 6);
  EXPECT_EQ(RecogniseVolume(), 0);
  alternate = 6;
  ASSERT_EQ(RecogniseVolume(), 1);
  EXPECT_EQ(info.volumeStartSector, 0u) << "the start stays where it was";
  // Places are counted from the volume start by the boot sector's own fields, not from the sector
  // it was read at. So the first FAT is at 32, not 6 + 32.
  EXPECT_EQ(info.fat1Sector, 32u);
}

TEST_F(RecogniseTest, UnrecognisedLeavesVolumeInfoAlone) {
  Load(SectorBytes{});
  // A marker value that a successful recognition would overwrite.
  info.totalSectors = 77;
  EXPECT_EQ(RecogniseVolume(), 0);
  EXPECT_EQ(info.totalSectors, 77u);
}

TEST_F(RecogniseTest, ZeroSectorSizeIsRefused) {
  // The rest of the FAT32 sector is as made, so the zero sector size alone causes the refusal.
  Load(Changed(Fat32BootSector(), [](auto& s) { Put<std::uint16_t>(s, 0x0B, 0); }));
  EXPECT_EQ(RecogniseVolume(), 0);
}

}  // namespace
