// The boot region of volumes made by mkfs.exfat, read back field by field
// against dump.exfat, and the same region with one field damaged at a time.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sstream>

#include "engine/exfat/exfat_boot.h"
#include "engine/exfat/exfat_layout.h"
#include "engine/exfat/exfat_volume.h"
#include "platform/memory_source.h"
#include "tests/engine/exfat/exfat_test_image.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tools.h"

namespace {

// dump.exfat's "Name: value" lines, by name.
std::map<std::string, std::string> DumpFields(const std::filesystem::path& image) {
  // Splits each line at its first colon and skips lines without one. The key keeps any spaces
  // before the colon, so the names looked up below must match dump.exfat's text exactly. Only
  // leading blanks are trimmed from the value, and a repeated name keeps its last value.
  std::map<std::string, std::string> fields;
  std::istringstream lines(MustRun({"dump.exfat", image.string()}));
  for (std::string line; std::getline(lines, line);) {
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string value = line.substr(colon + 1);
    value.erase(0, value.find_first_not_of(" \t"));
    fields[line.substr(0, colon)] = value;
  }
  return fields;
}

// Base 0 lets std::stoull read "0x"-prefixed hex as well as decimal. A field missing from the dump
// reads as an empty string, on which std::stoull throws std::invalid_argument.
std::uint64_t Number(const std::string& text) { return std::stoull(text, nullptr, 0); }

// The cluster size is passed to the formatter as text, and the name becomes the instance's test
// name.
struct FormatCase {
  const char* name;
  std::uint32_t sectorBytes;
  const char* clusterSize;
  std::uint64_t imageBytes;
};

class ExfatBootRealTest : public ::testing::TestWithParam<FormatCase> {};

// Each case formats a new image, then checks the reader's geometry against what dump.exfat reports
// for that same image.
TEST_P(ExfatBootRealTest, GeometryMatchesDumpExfat) {
  if (const std::string missing = ExfatToolsMissing(); !missing.empty()) GTEST_SKIP() << missing;
  TempDir dir;
  const auto image = dir / "card.img";
  ExfatMount::Format(image, GetParam().imageBytes, GetParam().sectorBytes, GetParam().clusterSize, "HOLIDAY");
  std::map<std::string, std::string> dump = DumpFields(image);
  const OpenedExfat opened = OpenExfatImage(image);
  ASSERT_NE(opened.reader, nullptr);
  EXFATVOLUME* volume = opened.reader.get();
  const EXFATGEOMETRY& g = volume->Geometry();
  EXPECT_EQ(g.volumeLength, Number(dump["Volume Length(sectors)"]));
  EXPECT_EQ(g.fatOffset, Number(dump["FAT Offset(sector offset)"]));
  EXPECT_EQ(g.fatLength, Number(dump["FAT Length(sectors)"]));
  EXPECT_EQ(g.clusterHeapOffset, Number(dump["Cluster Heap Offset (sector offset)"]));
  EXPECT_EQ(g.clusterCount, Number(dump["Cluster Count"]));
  EXPECT_EQ(g.rootCluster, Number(dump["Root Cluster (cluster offset)"]));
  EXPECT_EQ(g.volumeSerial, Number(dump["Volume Serial"]));
  EXPECT_EQ(g.bytesPerSectorShift, Number(dump["Sector Size Bits"]));
  EXPECT_EQ(g.sectorsPerClusterShift, Number(dump["Sector per Cluster bits"]));
  EXPECT_EQ(g.BytesPerSector(), GetParam().sectorBytes);
  EXPECT_EQ(volume->Label(), u"HOLIDAY");
  EXPECT_TRUE(volume->Upcase().Loaded());
  ASSERT_TRUE(volume->HasBitmap());
  // mkfs puts the bitmap, the up-case table and the root in the first clusters.
  const std::uint32_t bitmapCluster = static_cast<std::uint32_t>(Number(dump["Bitmap start cluster"]));
  EXPECT_EQ(volume->ClusterInUse(bitmapCluster), true);
  EXPECT_EQ(volume->ClusterInUse(g.rootCluster), true);
  EXPECT_EQ(volume->ClusterInUse(g.rootCluster + 1), false);
  // ClusterLimit is the first cluster number past the heap, so asking about it gives no answer at
  // all rather than "free".
  EXPECT_EQ(volume->ClusterInUse(static_cast<std::uint32_t>(g.ClusterLimit())), std::nullopt);
  // The fresh root fits in one cluster, so its FAT entry ends the chain straight away.
  EXPECT_EQ(volume->FatEntry(g.rootCluster), EXFAT_END_OF_CHAIN);
}

INSTANTIATE_TEST_SUITE_P(Tools, ExfatBootRealTest,
                         ::testing::Values(FormatCase{"Sector512Cluster4K", 512, "4K", 64ULL << 20},
                                           FormatCase{"Sector512Cluster128K", 512, "128K", 256ULL << 20},
                                           FormatCase{"Sector4096Cluster32K", 4096, "32K", 128ULL << 20}),
                         [](const auto& info) { return std::string(info.param.name); });

// A boot region written by mkfs.exfat on a plain file (512-byte sectors),
// main and backup, kept in memory.
class ExfatBootDamageTest : public ::testing::Test {
 protected:
  // Formats once for the whole suite. If mkfs.exfat is missing, made_ stays empty and every test
  // skips.
  static void SetUpTestSuite() {
    if (!HaveTool("mkfs.exfat")) return;
    TempDir dir;
    MakeSparseFile(dir / "v.img", 64ULL << 20);
    MustRun({"mkfs.exfat", "-c", "4K", (dir / "v.img").string()});
    made_ = ReadWholeFile(dir / "v.img");
    // Keeps the first 24 sectors: the 12-sector main boot region, then the 12-sector backup.
    made_.resize(2 * 12 * 512);
  }
  void SetUp() override {
    if (made_.empty()) GTEST_SKIP() << "mkfs.exfat is not installed (package exfatprogs)";
    // Each test damages its own copy, so no change carries over into the next test.
    region_ = made_;
  }
  EXFATBOOTREAD Read() {
    return ReadExfatBootRegion(SourceView(std::make_shared<platform::MemorySource>(region_)), 0);
  }
  static inline std::vector<std::uint8_t> made_;  // both boot regions as mkfs.exfat wrote them
  std::vector<std::uint8_t> region_;
};

struct FieldDamage {
  const char* name;
  std::function<void(std::span<std::uint8_t>)> damage;
};

// Offsets follow the exFAT boot sector layout. For example, byte 109 set to 17 with a sector shift
// of 9 gives 2^26-byte (64 MiB) clusters. FatOffset 23 lands the FAT inside the 24 boot-region
// sectors, and VolumeLength becomes the heap offset plus 8 sectors.
const FieldDamage kFieldDamage[] = {
    {"Jump", [](auto s) { s[1] = 0x3C; }},
    {"Name", [](auto s) { s[3] = 'F'; }},
    {"FatParameterBlockNotZero", [](auto s) { s[0x0B] = 2; }},
    {"SectorShift13", [](auto s) { s[108] = 13; }},
    {"SectorShift8", [](auto s) { s[108] = 8; }},
    {"ClusterOver32MiB", [](auto s) { s[109] = 17; }},
    {"ThreeFats", [](auto s) { s[110] = 3; }},
    {"FatInsideBootRegions", [](auto s) { WriteLe<std::uint32_t>(s, 80, 23); }},
    {"FatTooShortForClusters", [](auto s) { WriteLe<std::uint32_t>(s, 84, 1); }},
    {"HeapOverFat", [](auto s) { WriteLe<std::uint32_t>(s, 88, Le32(s, 80) + 1); }},
    {"HeapBeyondVolume", [](auto s) { WriteLe<std::uint64_t>(s, 72, Le32(s, 88) + 8); }},
    {"NoClusters", [](auto s) { WriteLe<std::uint32_t>(s, 92, 0); }},
    {"RootBeyondHeap", [](auto s) { WriteLe<std::uint32_t>(s, 96, Le32(s, 92) + 2); }},
    {"RootBelowHeap", [](auto s) { WriteLe<std::uint32_t>(s, 96, 1); }},
    {"Signature", [](auto s) { s[510] = 0; }},
};

class ExfatBootFieldTest : public ExfatBootDamageTest, public ::testing::WithParamInterface<FieldDamage> {};

TEST_P(ExfatBootFieldTest, FieldBreaksTheSectorAndTheBackupTakesOver) {
  // Checks that the untouched sector parses, so the failure below comes from the damage alone.
  ASSERT_TRUE(ExfatGeometryFromBootSector(region_).has_value());
  // Only the main boot sector (the first 512 bytes) is changed. The backup at sector 12 stays
  // whole for Read to fall back on.
  GetParam().damage(std::span(region_).first(512));
  EXPECT_FALSE(ExfatGeometryFromBootSector(region_).has_value());
  const EXFATBOOTREAD read = Read();
  ASSERT_TRUE(read.geometry.has_value());
  EXPECT_TRUE(read.fromBackup);
}

INSTANTIATE_TEST_SUITE_P(Fields, ExfatBootFieldTest, ::testing::ValuesIn(kFieldDamage),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ExfatBootDamageTest, ChecksumDecidesBetweenMainAndBackup) {
  EXFATBOOTREAD read = Read();
  ASSERT_TRUE(read.geometry.has_value());
  EXPECT_FALSE(read.fromBackup);

  // Volume flags and percent in use change while mounted; the checksum leaves them out.
  region_[106] ^= 0x02;
  region_[112] = 42;
  read = Read();
  EXPECT_TRUE(read.geometry.has_value());
  EXPECT_FALSE(read.fromBackup);
  // The value 42 can only come from the main sector, which shows the main region was used.
  EXPECT_EQ(read.geometry->percentInUse, 42);

  // A byte of the boot code or of one word of the checksum sector breaks the main region.
  region_[300] ^= 0xFF;
  read = Read();
  EXPECT_TRUE(read.fromBackup);
  // Restores the boot-code byte first, so only the checksum sector differs from its computed
  // value. 11 * 512 + 200 falls inside main sector 11, which holds the checksum.
  region_[300] ^= 0xFF;
  region_[11 * 512 + 200] ^= 1;
  read = Read();
  EXPECT_TRUE(read.fromBackup);

  // With the backup's checksum sector broken too, nothing is recognised.
  region_[23 * 512 + 4] ^= 1;
  EXPECT_FALSE(Read().geometry.has_value());
}

}  // namespace
