// Entry sets as writers leave them, and a table of damaged ones: every set
// is followed by a sound one, which must still be found after the damage.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/exfat/exfat_directory.h"
#include "engine/exfat/exfat_entries.h"
#include "engine/exfat/exfat_layout.h"
#include "tests/engine/exfat/exfat_test_image.h"

namespace {

// Tally kept by ParseAll: every set the parser took, in the order found, and how many it rejected.
struct Parsed {
  std::vector<EXFATENTRYSET> sets;
  std::size_t rejected = 0;
};

// Walks a run of entries the way a directory read does: each step's entry count moves the index
// past what was judged, so a rejected set costs its entries and the walk resumes after them, while
// an end-of-directory outcome stops it early. The final true is the flag that, in the cut-set
// test, makes a set running past the span's end Rejected rather than Incomplete.
Parsed ParseAll(const std::vector<std::uint8_t>& bytes) {
  Parsed parsed;
  const EXFATUPCASE upcase;
  for (std::size_t index = 0; index < bytes.size() / EXFAT_ENTRY_BYTES;) {
    const EXFATENTRYPARSE step = ParseExfatEntrySet(bytes, index, upcase, true);
    if (step.outcome == ExfatParseOutcome::EndOfDirectory) break;
    if (step.outcome == ExfatParseOutcome::Set) parsed.sets.push_back(step.set);
    if (step.outcome == ExfatParseOutcome::Rejected) ++parsed.rejected;
    // A step of zero entries would leave the index where it was, and the loop would never move on.
    EXPECT_GE(step.entries, 1u);
    index += step.entries;
  }
  return parsed;
}

// The one file set the damage table and the field tests start from; Sound(true) is the same set
// with its in-use bits cleared. Its 28-character name takes two name entries at 15 characters
// each, so the set is four entries long, with a secondary count of 3.
std::vector<ExfatEntry> Sound(bool deleted = false) {
  return BuildExfatSet({.name = u"a photo from the holiday.jpg", .firstCluster = 9, .dataLength = 70000,
                        .validDataLength = 65536, .noFatChain = true, .deleted = deleted});
}

// One row of the damage table: the change made to a deleted sound set, and whether the parser
// should still keep that set.
struct DamageCase {
  const char* name;
  std::function<void(std::vector<ExfatEntry>&)> damage;
  bool accepted;  // the damaged set is still taken, on its name hash
};

// Rows that call ResealExfatSet get a checksum over their damaged bytes, so only structure can
// fail them; the others keep the old checksum. Byte 1 of the file entry is the secondary count,
// byte 8 lies in its timestamps, byte 2 of the first name entry is the first name character that
// the hash covers, and byte 3 of the stream is the name length, 46 being more than two name
// entries hold. A count of 19 is more than the 18 secondaries a set may have, and the other-state
// row puts an in-use stream into a deleted set.
const DamageCase kDamage[] = {
    {"SecondaryCountTooHigh", [](auto& s) { s[0][1] = 7; }, true},
    {"SecondaryCountTooLow", [](auto& s) { s[0][1] = 1; ResealExfatSet(s); }, false},
    {"ChecksumWrongNameHashRight", [](auto& s) { s[0][8] ^= 1; }, true},
    {"ChecksumAndNameHashWrong", [](auto& s) { s[2][2] ^= 1; }, false},
    {"NameLengthBeyondEntries", [](auto& s) { s[1][3] = 46; ResealExfatSet(s); }, false},
    {"NameLengthZero", [](auto& s) { s[1][3] = 0; ResealExfatSet(s); }, false},
    {"NoStreamExtension", [](auto& s) { std::swap(s[1], s[2]); ResealExfatSet(s); }, false},
    {"StreamOfTheOtherState", [](auto& s) { s[1][0] = EXFAT_STREAM_EXTENSION; }, false},
    {"CountBeyondTheLargestSet", [](auto& s) { s[0][1] = 19; ResealExfatSet(s); }, false},
};

class ExfatDamagedSetTest : public ::testing::TestWithParam<DamageCase> {};

// The damaged set is followed by a deleted "next.txt" set. Whatever the damage, the parse must
// leave the damaged set at that set's file entry and take it with a matching checksum.
TEST_P(ExfatDamagedSetTest, DamageIsJudgedAndTheNextSetStillFound) {
  std::vector<ExfatEntry> damaged = Sound(true);
  GetParam().damage(damaged);
  std::vector<ExfatEntry> entries = damaged;
  const std::vector<ExfatEntry> next = BuildExfatSet({.name = u"next.txt", .firstCluster = 30, .dataLength = 5,
                                                      .validDataLength = 5, .deleted = true});
  entries.insert(entries.end(), next.begin(), next.end());
  const Parsed parsed = ParseAll(JoinEntries(entries));

  ASSERT_FALSE(parsed.sets.empty());
  EXPECT_EQ(parsed.sets.back().name, u"next.txt");
  EXPECT_TRUE(parsed.sets.back().checksumMatches);
  EXPECT_EQ(parsed.sets.size(), GetParam().accepted ? 2u : 1u);
  EXPECT_EQ(parsed.rejected, GetParam().accepted ? 0u : 1u);
  // An accepted damaged set is kept on its name hash alone, so its name must come through while
  // its checksum is reported wrong.
  if (GetParam().accepted) {
    EXPECT_EQ(parsed.sets[0].name, u"a photo from the holiday.jpg");
    EXPECT_FALSE(parsed.sets[0].checksumMatches);
    EXPECT_TRUE(parsed.sets[0].nameHashMatches);
  }
}

INSTANTIATE_TEST_SUITE_P(Damage, ExfatDamagedSetTest, ::testing::ValuesIn(kDamage),
                         [](const auto& info) { return std::string(info.param.name); });

// Live and deleted sets must parse to the same fields; only the deleted flag may differ.
TEST(ExfatEntrySetTest, LiveAndDeletedSetsCarryTheirFields) {
  for (bool deleted : {false, true}) {
    const Parsed parsed = ParseAll(JoinEntries(Sound(deleted)));
    ASSERT_EQ(parsed.sets.size(), 1u);
    const EXFATENTRYSET& set = parsed.sets[0];
    EXPECT_EQ(set.deleted, deleted);
    EXPECT_EQ(set.name, u"a photo from the holiday.jpg");
    EXPECT_TRUE(set.checksumMatches);  // computed with the in-use bits a deletion cleared
    EXPECT_TRUE(set.nameHashMatches);
    EXPECT_EQ(set.firstCluster, 9u);
    EXPECT_EQ(set.dataLength, 70000u);
    EXPECT_EQ(set.validDataLength, 65536u);
    EXPECT_TRUE(set.noFatChain);
    EXPECT_FALSE(set.IsFolder());
    // Index of the Stream Extension within the set, right after the file entry.
    EXPECT_EQ(set.streamEntry, 1u);
  }
}

TEST(ExfatEntrySetTest, TimestampsKeepTheirHundredthsAndUtcOffset) {
  std::vector<ExfatEntry> set = Sound();
  // 2025-04-12 13:25:30 plus 1.57 s, written at UTC-05:00.
  set[0][offsetof(EXFATFILEENTRY, lastModified10msIncrement)] = 157;
  // A UTC offset is one byte: the top bit marks it valid and the low seven bits are a signed count
  // of 15-minute steps. 0x80 - 20 is -20 in seven bits, so the offset is -20 × 15 = -300 minutes;
  // for the creation time, 38 × 15 = 570.
  set[0][offsetof(EXFATFILEENTRY, lastModifiedUtcOffset)] = 0x80 | (0x80 - 20);
  set[0][offsetof(EXFATFILEENTRY, createUtcOffset)] = 0x80 | 38;  // UTC+09:30
  ResealExfatSet(set);
  const EXFATENTRYSET parsed = ParseAll(JoinEntries(set)).sets.at(0);
  EXPECT_EQ(parsed.modified.Year(), 2025);
  EXPECT_EQ(parsed.modified.Month(), 4);
  EXPECT_EQ(parsed.modified.Day(), 12);
  EXPECT_EQ(parsed.modified.Centiseconds(), 3000 + 157);
  EXPECT_EQ(parsed.modified.UtcOffsetMinutes(), -300);
  EXPECT_EQ(parsed.modified.UnixSeconds(), 1744464331 + 5 * 3600);  // 2025-04-12 18:25:31 UTC
  EXPECT_EQ(parsed.created.UtcOffsetMinutes(), 570);
  // The accessed offset was never given its valid bit, so no offset is reported.
  EXPECT_EQ(parsed.accessed.UtcOffsetMinutes(), std::nullopt);
  // DOS date packing: (2025 - 1980) << 9 = 0x5A00, month 4 << 5 = 0x80 and day 12 = 0xC add up to
  // 0x5A8C.
  EXPECT_EQ(parsed.modified.DosDate(), 0x5A8C);
}

TEST(ExfatEntrySetTest, ASetCutByTheSpanWaitsForTheRest) {
  const std::vector<std::uint8_t> bytes = JoinEntries(Sound());
  // Only three of the set's four entries lie within the span.
  const ByteSpan cut(bytes.data(), 3 * EXFAT_ENTRY_BYTES);
  // With the flag false the parser waits for more bytes; with true the span is all there is, and
  // the cut set is rejected.
  EXPECT_EQ(ParseExfatEntrySet(cut, 0, EXFATUPCASE(), false).outcome, ExfatParseOutcome::Incomplete);
  EXPECT_EQ(ParseExfatEntrySet(cut, 0, EXFATUPCASE(), true).outcome, ExfatParseOutcome::Rejected);

  // Fed cluster by cluster, the directory parse carries the cut set over.
  std::vector<std::uint8_t> first(64 * EXFAT_ENTRY_BYTES, 0);
  std::vector<std::uint8_t> second(64 * EXFAT_ENTRY_BYTES, 0);
  // The set straddles the cluster boundary: its first two entries end the first cluster, and the
  // other two open the second, followed by zeros.
  const std::size_t split = first.size() - 2 * EXFAT_ENTRY_BYTES;
  for (std::size_t i = 0; i < split; i += EXFAT_ENTRY_BYTES) first[i] = 0x41;  // unused entries
  std::copy(bytes.begin(), bytes.begin() + 64, first.begin() + static_cast<std::ptrdiff_t>(split));
  std::copy(bytes.begin() + 64, bytes.end(), second.begin());
  std::vector<std::pair<std::u16string, std::uint64_t>> found;
  const EXFATUPCASE upcase;
  EXFATDIRECTORYPARSE parse(upcase, [&](const EXFATENTRYSET& set, std::uint64_t offset) {
    found.emplace_back(set.name, offset);
  });
  // Feed takes each cluster with its byte offset on the volume and returns true while the
  // directory may go on.
  EXPECT_TRUE(parse.Feed(first, 0x10000));
  EXPECT_FALSE(parse.Feed(second, 0x50000));  // its end marker ends the directory
  parse.Finish();
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].first, u"a photo from the holiday.jpg");
  EXPECT_EQ(found[0].second, 0x10000 + split + EXFAT_ENTRY_BYTES);  // the Stream Extension, in the first cluster
}

TEST(ExfatEntrySetTest, OnlyDirectoryEntriesLookLikeADirectory) {
  const std::vector<std::uint8_t> set = JoinEntries(Sound(true));
  std::vector<std::uint8_t> cluster(4096, 0);
  std::copy(set.begin(), set.end(), cluster.begin());
  EXPECT_TRUE(LooksLikeExfatEntries(cluster));
  cluster[set.size()] = 'J';  // text where the next entry would be
  EXPECT_FALSE(LooksLikeExfatEntries(cluster));
  // A cluster of zeros holds no entry at all and must not pass either.
  EXPECT_FALSE(LooksLikeExfatEntries(std::vector<std::uint8_t>(4096, 0)));
}

// Sets exfat-fuse wrote on a volume of mkfs.exfat, read back byte for byte,
// with the SetChecksum and NameHash it stored: the engine's values and the
// tests' own must both agree with the writer's. Lower-case names show a hash
// taken without up-casing; the deleted set, a checksum that forgot the in-use
// bit; the long names, a sum over the first entries only.
struct WrittenSet {
  const char16_t* name;
  const char* bytes;  // the whole set, in hex
  // The SetChecksum and NameHash the writer stored; the hex is checked to hold them before
  // anything is computed.
  std::uint16_t checksum;
  std::uint16_t nameHash;
};

const WrittenSet kWrittenSets[] = {
    {u"a photo from the holiday.jpg",
     "85033b4f2000000022ba8e5d22ba8e5d22ba8e5d000080808000000000000000c003001c960d0000050000000000000000000000060000"
     "000500000000000000c10061002000700068006f0074006f002000660072006f006d00200074006800c1006500200068006f006c006900"
     "6400610079002e006a007000670000000000",
     0x4f3b, 0x0d96},
    {u"Letters to Grandma",
     "8503cea51000000022ba8e5d22ba8e5d22ba8e5d646480808000000000000000c00300122ce4000000100000000000000000000007000000"
     "0010000000000000c1004c00650074007400650072007300200074006f0020004700720061006e00c10064006d0061000000000000000000"
     "00000000000000000000000000000000",
     0xa5ce, 0xe42c},
    {u"notes.txt",
     "8502be522000000022ba8e5d22ba8e5d22ba8e5d646480808000000000000000c0030009bd31000064000000000000000000000008000000"
     "6400000000000000c1006e006f007400650073002e00740078007400000000000000000000000000",
     0x52be, 0x31bd},
    {u"A very long file name that needs three name entries.txt",
     "850550ab2000000022ba8e5d22ba8e5d22ba8e5d646480808000000000000000c003003768bf000001000000000000000000000009000000"
     "0100000000000000c10041002000760065007200790020006c006f006e0067002000660069006c00c100650020006e0061006d0065002000"
     "740068006100740020006e0065006500c1006400730020007400680072006500650020006e0061006d00650020006500c1006e0074007200"
     "6900650073002e0074007800740000000000000000000000",
     0xab50, 0xbf68},
    {u"gone.TXT",
     "0502614e2000000022ba8e5d22ba8e5d22ba8e5d646480808000000000000000400300087e2b00000100000000000000000000000a000000"
     "0100000000000000410067006f006e0065002e005400580054000000000000000000000000000000",
     0x4e61, 0x2b7e},
};

// Turns the hex into bytes two digits at a time; a lone trailing digit is dropped.
std::vector<std::uint8_t> FromHex(std::string_view hex) {
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  }
  return bytes;
}

TEST(ExfatEntrySetTest, ChecksumAndNameHashAgreeWithAWritersSets) {
  for (const WrittenSet& written : kWrittenSets) {
    const std::u16string name = written.name;
    // The name is narrowed unit by unit for the trace, which reads right only for ASCII names like
    // these.
    SCOPED_TRACE(std::string(name.begin(), name.end()));
    const std::vector<std::uint8_t> bytes = FromHex(written.bytes);
    // The hex must hold exactly the file entry plus as many entries as the secondary count in byte
    // 1.
    ASSERT_EQ(bytes.size(), (std::size_t{bytes[1]} + 1) * EXFAT_ENTRY_BYTES);
    ASSERT_EQ(Le16(bytes, offsetof(EXFATFILEENTRY, setChecksum)), written.checksum);
    ASSERT_EQ(Le16(bytes, EXFAT_ENTRY_BYTES + offsetof(EXFATSTREAMENTRY, nameHash)), written.nameHash);

    // The engine's checksum is given the entry count, here the whole set, alongside the tests' own
    // DefinedSetChecksum.
    EXPECT_EQ(ExfatSetChecksum(bytes, bytes.size() / EXFAT_ENTRY_BYTES), written.checksum);
    EXPECT_EQ(EXFATUPCASE().NameHash(name), written.nameHash);
    EXPECT_EQ(DefinedSetChecksum(bytes), written.checksum);
    EXPECT_EQ(DefinedNameHash(name), written.nameHash);
    const Parsed parsed = ParseAll(bytes);
    ASSERT_EQ(parsed.sets.size(), 1u);
    EXPECT_EQ(parsed.sets[0].name, name);
    EXPECT_TRUE(parsed.sets[0].checksumMatches);
    EXPECT_TRUE(parsed.sets[0].nameHashMatches);
  }
}

}  // namespace
