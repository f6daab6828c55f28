// File records built attribute by attribute, each damaged in one field.
#include "engine/scan/ntfs_record.h"

#include <gtest/gtest.h>

#include <functional>

#include "engine/scan/file_time.h"
#include "engine/session/session.h"
#include "engine/volume/item_tree.h"
#include "engine/session/source_open.h"
#include "tests/engine/scan/record_builder.h"

namespace {

// Each test resets the engine before and after, so that nodes and sessions do not leak between
// tests.
class NtfsRecordTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetEngine(); }
  void TearDown() override { ResetEngine(); }

  // Builds a record whose bytes in use come to 1024, which the first test asserts before any
  // damage is applied.
  static RecordBuilder PlainFile() {
    return std::move(RecordBuilder()
                         .StandardInformation(FileTimeOf(2021, 3, 4), FileTimeOf(2022, 5, 6))
                         .FileName(Reference(5), u"report.txt")
                         .ResidentData(Bytes(728, 'x')));  // fills the record: both sector ends in use
  }
};

// A named mutation of a freshly built record, and the CheckFileRecord result it must produce.
struct Damage {
  const char* what;
  std::function<void(Bytes&)> apply;
  int expected;
};

void Set16(Bytes& r, std::size_t o, std::uint16_t v) { WriteLe<std::uint16_t>(r, o, v); }
void Set32(Bytes& r, std::size_t o, std::uint32_t v) { WriteLe<std::uint32_t>(r, o, v); }

// Moves the update sequence to 0x2A, where older volumes keep it.
void UseOldSequenceOffset(Bytes& r, std::uint16_t firstAttribute) {
  // Copies the six-byte array at 0x30 (the sequence number and one entry per sector) to 0x2A. The
  // attributes are not moved, so 0x30 still holds the old array bytes.
  Bytes array(r.begin() + 0x30, r.begin() + 0x36);
  std::copy(array.begin(), array.end(), r.begin() + 0x2A);
  Set16(r, 4, 0x2A);
  Set16(r, 0x14, firstAttribute);
}

TEST_F(NtfsRecordTest, HeaderRulesAndFixupDecideValidity) {
  // The builder puts the first attribute at 0x38; first + 4 is that attribute's length field.
  const std::size_t first = 0x38;
  ASSERT_EQ(Le32(PlainFile().Build(), 0x18), 1024u);
  const std::vector<Damage> cases = {
      {"intact", [](Bytes&) {}, 1},
      {"signature BAAD", [](Bytes& r) { Set32(r, 0, 0x44414142); }, 0},
      {"sequence offset 0x28", [](Bytes& r) { Set16(r, 4, 0x28); }, 0},
      {"sequence count 2 on a two-sector record", [](Bytes& r) { Set16(r, 6, 2); }, 0},
      {"first attribute not a multiple of 8", [](Bytes& r) { Set16(r, 0x14, 0x3A); }, 0},
      {"offset 0x30 with first attribute 0x30", [](Bytes& r) { Set16(r, 0x14, 0x30); }, 0},
      {"offset 0x2A with first attribute 0x30", [](Bytes& r) { UseOldSequenceOffset(r, 0x30); }, 0},
      {"offset 0x2A with first attribute 0x38", [](Bytes& r) { UseOldSequenceOffset(r, 0x38); }, 0},
      {"bytes in use above bytes allocated", [](Bytes& r) { Set32(r, 0x18, 1032); }, 0},
      {"bytes allocated not the record size", [](Bytes& r) { Set32(r, 0x1C, 2048); }, 0},
      {"bytes in use not a multiple of 8", [](Bytes& r) { Set32(r, 0x18, Le32(r, 0x18) - 4); }, 0},
      {"sector 2 ends with another sequence number", [](Bytes& r) { Set16(r, 1022, 0x0002); }, 0},
      {"unknown attribute type 0x11", [first](Bytes& r) { Set32(r, first, 0x11); }, 0},
      {"attribute length 0", [first](Bytes& r) { Set32(r, first + 4, 0); }, 0},
      {"attribute length past the bytes in use", [first](Bytes& r) { Set32(r, first + 4, 0x1000); }, 0},
      {"bytes in use end before the end marker", [](Bytes& r) { Set32(r, 0x18, Le32(r, 0x18) - 8); }, 1},
      {"end marker replaced by a header-less attribute", [](Bytes& r) { Set32(r, Le32(r, 0x18) - 8, 0x100); }, 0},
  };
  // Each case damages a fresh record, so no two damages ever combine.
  for (const Damage& c : cases) {
    Bytes record = PlainFile().Build();
    c.apply(record);
    EXPECT_EQ(CheckFileRecord(record), c.expected) << c.what;
  }
}

TEST_F(NtfsRecordTest, OldSequenceOffsetPassesWithItsOwnFirstAttribute) {
  // 0x2A, count 3: the array ends at 0x30, which is where the attributes must start.
  Bytes record = RecordBuilder().Build();
  // Everything from 0x30 on moves 8 bytes earlier: the array to 0x2A and the attributes from 0x38
  // to 0x30. The bytes in use shrink by the same 8.
  Bytes moved(record.size(), 0);
  std::copy(record.begin(), record.begin() + 0x30, moved.begin());
  std::copy(record.begin() + 0x30, record.begin() + 0x36, moved.begin() + 0x2A);
  std::copy(record.begin() + 0x38, record.end(), moved.begin() + 0x30);
  Set16(moved, 4, 0x2A);
  Set16(moved, 0x14, 0x30);
  Set32(moved, 0x18, Le32(record, 0x18) - 8);
  // The shift moved other bytes over both sector ends; copying the stamps back makes them match
  // the array's sequence number again.
  Set16(moved, 510, Le16(record, 510));
  Set16(moved, 1022, Le16(record, 1022));
  EXPECT_EQ(CheckFileRecord(moved), 1);
}

TEST_F(NtfsRecordTest, FixupPutsBackTheSectorEnds) {
  Bytes value(700);
  // A value of i * 7 makes every byte predictable, so a restored sector end can be checked against
  // the value.
  for (std::size_t i = 0; i < value.size(); ++i) value[i] = static_cast<std::uint8_t>(i * 7);
  // Build(0x4242) stamps 0x4242 as the sequence number at each sector end.
  Bytes record = RecordBuilder().ResidentData(value).Build(0x4242);
  ASSERT_EQ(Le16(record, 510), 0x4242);
  ASSERT_EQ(CheckFileRecord(record), 1);
  // 0x38 + 0x18 = 80, so record byte 510 is value[430], which is 430 * 7 mod 256 = 194.
  const std::size_t valueStart = 0x38 + 0x18;
  EXPECT_EQ(record[510], value[510 - valueStart]);
  EXPECT_EQ(record[511], value[511 - valueStart]);
}

TEST_F(NtfsRecordTest, SectorsBeyondTheBytesInUseAreLeftAsRead) {
  // Bytes in use 0x1A0: no sector end lies inside, so no fix-up is checked or made.
  Bytes record = RecordBuilder().ResidentData(Bytes(328, 1)).Build();
  // 0x1A0 is 416, below the first sector end at 510.
  ASSERT_EQ(Le32(record, 0x18), 0x1A0u);
  Set16(record, 510, 0x7777);
  Set16(record, 1022, 0x7777);
  EXPECT_EQ(CheckFileRecord(record), 1);
  EXPECT_EQ(Le16(record, 510), 0x7777);
}

TEST_F(NtfsRecordTest, NameParentAndDatesComeFromTheRecord) {
  Bytes record = RecordBuilder()
                     .Flags(0)
                     .StandardInformation(FileTimeOf(2021, 3, 4), FileTimeOf(2022, 12, 31))
                     .FileName(Reference(0x12345678, 7), u"Отчёт 报告.txt")
                     .Build();
  ASSERT_EQ(CheckFileRecord(record), 1);
  NODE node;
  EXPECT_EQ(ReadNameAndDates(record, node), 0);
  EXPECT_EQ(node.name, u"Отчёт 报告.txt");
  EXPECT_EQ(node.parentId, 0x12345678u);  // the sequence number is not part of it
  EXPECT_EQ(node.flags, 0);
  // A DOS date packs (year - 1980) << 9, month << 5 and day, so 2021-03-04 gives 41, 3 and 4.
  EXPECT_EQ(node.creationDate, (41 << 9) | (3 << 5) | 4);
  EXPECT_EQ(node.accessDate, (42 << 9) | (12 << 5) | 31);
}

TEST_F(NtfsRecordTest, ShortNameGivesWayToTheLongNameAfterIt) {
  struct Case {
    const char* what;
    RecordBuilder builder;
    std::u16string name;
  };
  std::vector<Case> cases;
  // Namespace 2 is the 8.3 name and namespace 1 is the Win32 name. The long name wins in either
  // order, and the 8.3 name is used only when it stands alone.
  cases.push_back({"8.3 then Win32", std::move(RecordBuilder().FileName(Reference(5), u"LONGNA~1.TXT", 2).FileName(Reference(5), u"long name.txt", 1)), u"long name.txt"});
  cases.push_back({"8.3 alone", std::move(RecordBuilder().FileName(Reference(5), u"LONGNA~1.TXT", 2).ResidentData({1})), u"LONGNA~1.TXT"});
  cases.push_back({"Win32 then 8.3", std::move(RecordBuilder().FileName(Reference(5), u"long name.txt", 1).FileName(Reference(5), u"LONGNA~1.TXT", 2)), u"long name.txt"});
  for (Case& c : cases) {
    Bytes record = c.builder.Build();
    ASSERT_EQ(CheckFileRecord(record), 1) << c.what;
    NODE node;
    ReadNameAndDates(record, node);
    EXPECT_EQ(node.name, c.name) << c.what;
  }
}

TEST_F(NtfsRecordTest, NameLengthPastTheValueLeavesTheNodeNameless) {
  RecordBuilder builder;
  builder.FileName(Reference(5), u"abc");
  Bytes record = builder.Build();
  ASSERT_EQ(CheckFileRecord(record), 1);
  // 0x40 into the file-name value is its name-length byte; the reader leaves the name empty
  // instead of reading past the value.
  record[0x38 + 0x18 + 0x40] = 200;  // 200 characters claimed in a value of 3
  NODE node;
  ReadNameAndDates(record, node);
  EXPECT_TRUE(node.name.empty());
}

TEST_F(NtfsRecordTest, AttributeListIsReported) {
  Bytes record = RecordBuilder()
                     .StandardInformation(0, 0)
                     .ResidentAttributeList(ListEntry(0x80, 0, 20, 0))
                     .FileName(Reference(5), u"big.bin")
                     .Build();
  ASSERT_EQ(CheckFileRecord(record), 1);
  NODE node;
  // A return of 1 reports the attribute list, whereas a record without one returns 0.
  EXPECT_EQ(ReadNameAndDates(record, node), 1);
  EXPECT_EQ(node.name, u"big.bin");
}

TEST_F(NtfsRecordTest, NamedStreamBecomesASecondNodeOfTheSameName) {
  RecordBuilder builder;
  builder.FileName(Reference(40), u"photo.jpg")
      .NonResidentData(0, 9, 40000, OneRun(10, 100))
      .ResidentData(Bytes(30, 'z'), u"Zone.Identifier");
  Bytes record = builder.Build();
  ASSERT_EQ(CheckFileRecord(record), 1);
  NODE* node = NewNode();
  node->id = 77;
  ReadNameAndDates(record, *node);
  // 1234 is the sector stored as the location's first sector. The named stream becomes a second
  // node after the first, with the same id and parent but its own size and attribute offset.
  ReadDataStreams(record, *node, 1234);
  ASSERT_NE(node->next, nullptr);
  NODE* stream = node->next;
  EXPECT_EQ(node->size, 40000u);
  EXPECT_EQ(stream->size, 30u);
  EXPECT_EQ(stream->name, u"photo.jpg");
  EXPECT_EQ(stream->id, 77u);
  EXPECT_EQ(stream->parentId, 40u);
  EXPECT_EQ(stream->next, nullptr);
  auto offsets = builder.AttributeOffsets();
  ASSERT_EQ(LocationCount(*node), 1u);
  EXPECT_EQ(node->locations->firstSector, 1234u);
  // offsets[0] is the file-name attribute, so offsets[1] is the unnamed data attribute and
  // offsets[2] is the named stream.
  EXPECT_EQ(node->locations->attributeOffset, offsets[1]);
  EXPECT_EQ(stream->locations->attributeOffset, offsets[2]);
  FreeStreamChain(node);
}

TEST_F(NtfsRecordTest, ContinuationPiecesAndEmptyStreamsAddNothing) {
  Bytes record = RecordBuilder()
                     .FileName(Reference(5), u"a.bin")
                     .NonResidentData(0, 9, 40000, OneRun(10, 100))
                     .NonResidentData(10, 19, 0, OneRun(10, 300))  // continuation: real size 0
                     .ResidentData({}, u"empty")
                     .ResidentData({}, u"empty2")
                     .Build();
  ASSERT_EQ(CheckFileRecord(record), 1);
  NODE* node = NewNode();
  ReadDataStreams(record, *node, 9);
  // The piece starting at 10 adds neither size nor a location, and the empty named streams add no
  // nodes.
  EXPECT_EQ(node->size, 40000u);
  EXPECT_EQ(LocationCount(*node), 1u);
  EXPECT_EQ(node->next, nullptr);
  FreeStreamChain(node);
}

TEST(FileTimeTest, DosDatesAndTheirLimits) {
  struct Case {
    std::uint64_t fileTime;
    std::uint16_t date;
  };
  // Only 1980 to 2107 fit the 7-bit year field; dates outside that range, 0 and the maximum value
  // all give 0. 863999999999 is one day of 100-nanosecond ticks (864,000,000,000) minus one.
  const Case cases[] = {
      {FileTimeOf(1980, 1, 1), (0 << 9) | (1 << 5) | 1},
      {FileTimeOf(2000, 2, 29), (20 << 9) | (2 << 5) | 29},
      {FileTimeOf(2024, 12, 31) + 863999999999ULL, (44 << 9) | (12 << 5) | 31},  // last tick of the day
      {FileTimeOf(2107, 12, 31), (127 << 9) | (12 << 5) | 31},
      {FileTimeOf(1979, 12, 31), 0},
      {FileTimeOf(2108, 1, 1), 0},
      {0, 0},
      {~0ULL, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(DosDateFromFileTime(c.fileTime), c.date) << c.fileTime;
}

}  // namespace
