/*
 * Checks ReadPartitionTable on DiskBuilder images. A table of cases builds a disk, mostly by
 * damaging one structure of a valid MBR or GPT layout. Each case states the scheme expected, the
 * start sectors listed in order and a text that one reported problem must hold. Further tests
 * check numbering, sizes, types and names, the bound on EBR chain length, an unreadable EBR under
 * a faulty source, and an oversized GPT entry array whose header CRCs still match.
 */
#include "engine/disk/partition_table.h"

#include <gtest/gtest.h>

#include <functional>

#include "engine/disk/ebr_chain.h"
#include "engine/disk/gpt_entries.h"
#include "platform/faulty_source.h"
#include "tests/engine/disk/disk_builder.h"
#include "tests/support/boot_builder.h"

namespace {

constexpr std::uint64_t kDiskSectors = 4096;

// Two primaries and an extended partition at 1000 with three logicals.
DiskBuilder MbrWithLogicals() {
  // Extended partition at 1000: the EBR there puts a logical at 1000 + 63 and links 500 on to
  // 1500, whose logical is at 1501. That EBR links 1000 on to 2000, with its logical at 2100,
  // where the chain ends.
  DiskBuilder disk(kDiskSectors);
  disk.MbrEntry(0, 0x07, 63, 437);
  disk.MbrEntry(1, 0x0C, 500, 500);
  disk.MbrEntry(2, 0x05, 1000, 3000);
  disk.Ebr(1000, 63, 400, 500);
  disk.Ebr(1500, 1, 300, 1000);
  disk.Ebr(2000, 100, 900, 0);
  return disk;
}

DiskBuilder GptDisk() {
  DiskBuilder disk(kDiskSectors);
  disk.Gpt({{34, 1033, "first"}, {1034, 2033, "second"}, {2048, 4000, ""}});
  return disk;
}

struct TableCase {
  const char* name;
  std::function<DiskBuilder()> make;
  const char* scheme;                  // nullptr: no table at all
  std::vector<std::uint64_t> starts;   // of the partitions listed, in order
  const char* problem;                 // text one problem holds; nullptr: no problems
};

// Takes the disk by value and returns the changed copy, so each case starts from a fresh build.
DiskBuilder Changed(DiskBuilder disk, const std::function<void(DiskBuilder&)>& change) {
  change(disk);
  return disk;
}

// Damage traced: 2000 linking 500 revisits 1500; 1500 linking 500 points at itself; 1000 linking
// 5000 reaches sector 6000. The second primary at 400 to 999 overlaps the first's 63 to 499, and a
// primary at 4000 of 200 sectors ends at 4199.
const TableCase kCases[] = {
    {"mbr with logicals", MbrWithLogicals, "mbr", {63, 500, 1063, 1501, 2100}, nullptr},
    {"ebr chain looping back to its first record",
     [] { return Changed(MbrWithLogicals(), [](DiskBuilder& d) { d.Ebr(2000, 100, 900, 500); }); }, "mbr",
     {63, 500, 1063, 1501, 2100}, "loops back to the extended boot record at sector 1500"},
    {"ebr chain linking a record to itself",
     [] { return Changed(MbrWithLogicals(), [](DiskBuilder& d) { d.Ebr(1500, 1, 300, 500); }); }, "mbr",
     {63, 500, 1063, 1501}, "loops back to the extended boot record at sector 1500"},
    {"ebr pointing outside the disk",
     [] { return Changed(MbrWithLogicals(), [](DiskBuilder& d) { d.Ebr(1000, 63, 400, 5000); }); }, "mbr",
     {63, 500, 1063}, "the extended boot record at sector 6000 lies outside the disk"},
    {"ebr without its signature",
     [] { return Changed(MbrWithLogicals(), [](DiskBuilder& d) { d.At(d.SectorOffset(1500) + 510) = 0; }); }, "mbr",
     {63, 500, 1063}, "the extended boot record at sector 1500 holds no valid record"},
    {"overlapping primaries",
     [] { return Changed(MbrWithLogicals(), [](DiskBuilder& d) { d.MbrEntry(1, 0x0C, 400, 600); }); }, "mbr",
     {63, 400, 1063, 1501, 2100}, "partition 1 and partition 2 overlap"},
    {"primary beyond the disk",
     [] { return Changed(MbrWithLogicals(), [](DiskBuilder& d) { d.MbrEntry(3, 0x07, 4000, 200); }); }, "mbr",
     {63, 500, 4000, 1063, 1501, 2100}, "partition 3 (sectors 4000 to 4199) reaches beyond the disk's 4096 sectors"},
    {"mbr of empty slots", [] { return Changed(DiskBuilder(kDiskSectors), [](DiskBuilder& d) { d.MbrEntry(0, 0, 0, 0); }); },
     nullptr, {}, nullptr},
    {"boot sector at sector 0",
     [] {
       // A boot sector in sector 0 must not be taken for an MBR.
       return Changed(DiskBuilder(kDiskSectors), [](DiskBuilder& d) {
         SectorBytes boot = Fat32BootSector();
         std::copy(boot.begin(), boot.end(), &d.At(0));
       });
     },
     nullptr, {}, nullptr},
    {"gpt as made", GptDisk, "gpt", {34, 1034, 2048}, nullptr},
    {"gpt primary header with a bad crc",
     [] { return Changed(GptDisk(), [](DiskBuilder& d) { d.At(512 + 0x28) ^= 1; }); }, "gpt", {34, 1034, 2048},
     "the GPT header at sector 1 fails its CRC check; the backup at sector 4095 was used"},
    {"gpt primary entries with a bad crc",
     [] { return Changed(GptDisk(), [](DiskBuilder& d) { d.At(2 * 512 + 0x20) ^= 1; }); }, "gpt", {34, 1034, 2048},
     "has an entry array that fails its CRC check; the backup at sector 4095 was used"},
    {"gpt backup header damaged",
     [] { return Changed(GptDisk(), [](DiskBuilder& d) { d.Zero(kDiskSectors - 1); }); }, "gpt", {34, 1034, 2048},
     "the backup GPT header at sector 4095 has no GPT signature; the primary was used"},
    {"gpt with both headers damaged",
     [] { return Changed(GptDisk(), [](DiskBuilder& d) { d.Zero(1); d.At(d.SectorOffset(kDiskSectors - 1) + 0x10) ^= 1; }); },
     "gpt", {}, "no partitions could be read"},
    {"gpt entry beyond the disk",
     [] {
       // The second entry ends at 9000, past the 4096-sector disk, yet is still listed.
       DiskBuilder d(kDiskSectors);
       d.Gpt({{34, 1033, "a"}, {3000, 9000, "b"}});
       return d;
     },
     "gpt", {34, 3000}, "partition 2 (sectors 3000 to 9000) reaches beyond the disk's 4096 sectors"},
    {"gpt with overlapping entries",
     [] {
       // 1000 to 2000 overlaps 34 to 1033, and all three entries are still listed.
       DiskBuilder d(kDiskSectors);
       d.Gpt({{34, 1033, "a"}, {1000, 2000, "b"}, {3000, 3999, "c"}});
       return d;
     },
     "gpt", {34, 1000, 3000}, "partition 1 and partition 2 overlap"},
    {"gpt entry that ends before it starts",
     [] {
       // The entry that ends before it starts is left out of the list.
       DiskBuilder d(kDiskSectors);
       d.Gpt({{34, 1033, "a"}, {2000, 1000, "b"}});
       return d;
     },
     "gpt", {34}, "GPT entry 2 ends before it starts"},
    {"gpt without a protective mbr", [] { return Changed(GptDisk(), [](DiskBuilder& d) { d.Zero(0); }); }, "gpt",
     {34, 1034, 2048}, "sector 0 holds no protective MBR"},
    {"gpt on 4096-byte sectors",
     [] {
       // 1024 sectors of 4096 bytes; 32 entries of 128 bytes fill exactly one sector.
       DiskBuilder d(1024, 4096);
       d.Gpt({{6, 205, "big"}, {256, 1000, ""}}, 32);
       return d;
     },
     "gpt", {6, 256}, nullptr},
};

// A substring match, so a case can name a problem by its distinctive part.
bool HasProblem(const PARTITIONTABLE& table, const std::string& text) {
  for (const std::string& problem : table.problems) {
    if (problem.find(text) != std::string::npos) return true;
  }
  return false;
}

TEST(PartitionTableTest, ReadsEachTableAndNamesWhatIsDamaged) {
  for (const TableCase& c : kCases) {
    SCOPED_TRACE(c.name);
    // make() builds a new disk for each case, so no case sees another's damage.
    std::optional<PARTITIONTABLE> table = ReadPartitionTable(c.make().View());
    if (c.scheme == nullptr) {
      EXPECT_FALSE(table.has_value());
      continue;
    }
    ASSERT_TRUE(table.has_value());
    EXPECT_EQ(table->scheme, c.scheme);
    std::vector<std::uint64_t> starts;
    for (const PARTITION& p : table->partitions) starts.push_back(p.startSector);
    EXPECT_EQ(starts, c.starts);
    if (c.problem == nullptr) {
      // gtest evaluates the streamed message only on failure, when problems is non-empty, so
      // front() is valid there.
      EXPECT_TRUE(table->problems.empty()) << table->problems.front();
    } else {
      EXPECT_TRUE(HasProblem(*table, c.problem)) << (table->problems.empty() ? "no problems" : table->problems.front());
    }
  }
}

TEST(PartitionTableTest, NumbersPrimariesThenLogicalsWithTheirSizesAndTypes) {
  std::optional<PARTITIONTABLE> table = ReadPartitionTable(MbrWithLogicals().View());
  ASSERT_TRUE(table.has_value());
  ASSERT_EQ(table->partitions.size(), 5u);
  EXPECT_EQ(table->sectorSize, 512u);
  // Types are two-digit lowercase hex of the MBR type byte; index counts from 1 through the
  // primaries, then the logicals.
  EXPECT_EQ(table->partitions[0].type, "0x07");
  EXPECT_EQ(table->partitions[1].type, "0x0c");
  // Partition 3 is the second logical, from the EBR at 1500.
  EXPECT_EQ(table->partitions[3].sectorCount, 300u);
  for (std::size_t i = 0; i < table->partitions.size(); ++i) EXPECT_EQ(table->partitions[i].index, i + 1);
}

TEST(PartitionTableTest, GptGivesTypeGuidNameAndInclusiveEnd) {
  std::optional<PARTITIONTABLE> table = ReadPartitionTable(GptDisk().View());
  ASSERT_TRUE(table.has_value());
  ASSERT_EQ(table->partitions.size(), 3u);
  // The text reverses the first three fields of the stored bytes, in the usual GUID byte order;
  // the count of 1000 is 1033 - 34 + 1, since the end is inclusive.
  EXPECT_EQ(table->partitions[0].type, "EBD0A0A2-B9E5-4433-87C0-68B6B72699C7");
  EXPECT_EQ(table->partitions[0].name, "first");
  EXPECT_EQ(table->partitions[0].sectorCount, 1000u);
  EXPECT_EQ(table->partitions[2].name, "");
  EXPECT_EQ(GuidText(ByteSpan(kBasicDataGuid, 16)), "EBD0A0A2-B9E5-4433-87C0-68B6B72699C7");
}

TEST(PartitionTableTest, LongChainStopsAtItsBound) {
  // Every EBR holds a logical partition and links to the next one, far past
  // what any tool makes.
  DiskBuilder disk(2 * 400 + 16);
  disk.MbrEntry(0, 0x05, 8, 2 * 400 + 8);
  // Extended partition from 8 over 808 sectors. EBR i sits at 8 + 2i, holds a logical in the next
  // sector and links 2(i + 1) past 8, to the next EBR.
  for (std::uint32_t i = 0; i < 400; ++i) disk.Ebr(8 + 2 * i, 1, 1, 2 * (i + 1));
  std::optional<PARTITIONTABLE> table = ReadPartitionTable(disk.View());
  ASSERT_TRUE(table.has_value());
  // The read stops at EBR_MAX_LOGICAL_PARTITIONS, well short of the 400 records.
  EXPECT_EQ(table->partitions.size(), EBR_MAX_LOGICAL_PARTITIONS);
  EXPECT_TRUE(HasProblem(*table, "more than 256 logical partitions"));
}

TEST(PartitionTableTest, UnreadableEbrEndsTheChainWithAProblem) {
  // Reads of the 512 bytes at sector 1500 fail, so only the primaries and the logical at 1063
  // remain. FailedReads shows the read was tried.
  auto source = std::make_shared<platform::FaultySource>(MbrWithLogicals().Source(),
                                                        std::vector<platform::ByteRange>{{1500 * 512, 512}});
  std::optional<PARTITIONTABLE> table = ReadPartitionTable(SourceView(source));
  ASSERT_TRUE(table.has_value());
  EXPECT_EQ(table->partitions.size(), 3u);
  EXPECT_TRUE(HasProblem(*table, "the extended boot record at sector 1500 cannot be read"));
  EXPECT_GT(source->FailedReads(), 0u);
}

TEST(PartitionTableTest, HugeEntryArrayIsRefusedBeforeItIsRead) {
  DiskBuilder disk = GptDisk();
  // 1 << 20 entries of 128 bytes: 128 MiB claimed by a header whose CRC is right.
  for (std::uint64_t lba : {std::uint64_t{1}, disk.BackupHeaderSector()}) {
    // Both headers are changed so neither can stand in for the other. The CRC is recomputed over
    // the header with its field zeroed, as DiskBuilder does.
    std::span<std::uint8_t> header(&disk.At(disk.SectorOffset(lba)), 92);
    WriteLe<std::uint32_t>(header, 0x50, 1u << 20);
    WriteLe<std::uint32_t>(header, 0x10, 0);
    WriteLe<std::uint32_t>(header, 0x10, GptCrc32(header));
  }
  std::optional<PARTITIONTABLE> table = ReadPartitionTable(disk.View());
  ASSERT_TRUE(table.has_value());
  EXPECT_TRUE(table->partitions.empty());
  EXPECT_TRUE(HasProblem(*table, "describes an entry array of 1048576 entries of 128 bytes"));
}

}  // namespace
