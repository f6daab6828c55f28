// Loading catalogue files, building the selected list, choosing types by
// extension, and the shipped catalogue's fitness for the search.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "engine/carving/recognisers/format_descriptor.h"
#include "engine/carving/signature_catalogue.h"
#include "engine/session/session_catalogue.h"
#include "engine/session/session.h"
#include "engine/session/source_open.h"
#include "tests/engine/carving/raw_image.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tools.h"

namespace {

// Writes the records as raw memory, one sizeof(FILESIGNATURE) after another, the layout the loader
// reads back. FILESIGNATURE must stay trivially copyable for memcpy.
std::vector<std::uint8_t> CatalogueBytes(std::vector<FILESIGNATURE> records) {
  std::vector<std::uint8_t> bytes(records.size() * sizeof(FILESIGNATURE));
  std::memcpy(bytes.data(), records.data(), bytes.size());
  return bytes;
}

// Sets the link field. The load test shows that a nonzero value means another record follows and 0
// ends the list.
FILESIGNATURE Linked(FILESIGNATURE record, std::uint32_t next) {
  record.next = next;
  return record;
}

// Each extension is read up to its first NUL.
std::vector<std::string> Extensions(const std::vector<FILESIGNATURE>& list) {
  std::vector<std::string> names;
  for (const FILESIGNATURE& record : list) names.emplace_back(record.extension);
  return names;
}

class CatalogueTest : public ::testing::Test {
 protected:
  // The tests fill and read the shared session object, so it is reset after each one.
  void TearDown() override { ResetEngine(); }
  // Returns LoadSignatureCatalogue's result: 1 when records were read, and 0 for an empty file, as
  // the tests below expect.
  int LoadFile(const std::vector<std::uint8_t>& bytes) {
    WriteWholeFile(dir / "Signature", bytes);
    EXPECT_EQ(OpenSignatureCatalogueAt((dir / "Signature").string()), 1);
    return LoadSignatureCatalogue();
  }
  TempDir dir;
};

TEST_F(CatalogueTest, LoadsRecordsInFileOrderUpToTheLastOne) {
  FILESIGNATURE a = MakeRecord("a", 1, {1}), b = MakeRecord("b", 2, {2}), c = MakeRecord("c", 3, {3});
  // a, b and c carry links 1, 1 and 0; the copy of a after c is never read, because c's 0 ends the
  // walk.
  std::vector<std::uint8_t> bytes = CatalogueBytes({Linked(a, 1), Linked(b, 1), Linked(c, 0), Linked(a, 1)});
  EXPECT_EQ(LoadFile(bytes), 1);
  EXPECT_EQ(Extensions(session.signatureList), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(session.signatureList[0].selected, 1) << "the file's selection is the initial one";
}

TEST_F(CatalogueTest, RecordCutShortByTheEndOfTheFileIsDropped) {
  std::vector<std::uint8_t> bytes = CatalogueBytes({Linked(MakeRecord("a", 1, {1}), 1), Linked(MakeRecord("b", 2, {2}), 1)});
  // Cutting 100 bytes leaves the second record partial, so only a is kept; this relies on a record
  // being longer than 100 bytes.
  bytes.resize(bytes.size() - 100);
  EXPECT_EQ(LoadFile(bytes), 1);
  EXPECT_EQ(Extensions(session.signatureList), (std::vector<std::string>{"a"}));
  EXPECT_EQ(LoadFile({}), 0) << "an empty file gives an empty list";
}

TEST_F(CatalogueTest, TextFieldsWithoutTerminatorAreCutInsideTheirField) {
  FILESIGNATURE record = Linked(MakeRecord("a", 1, {1}), 0);
  // Every byte of both fields is set and none is NUL, yet the loaded strings must end inside the
  // field, at 31 and 15 characters.
  std::memset(record.extension, 'x', sizeof record.extension);
  std::memset(record.category, 'y', sizeof record.category);
  EXPECT_EQ(LoadFile(CatalogueBytes({record})), 1);
  EXPECT_EQ(std::string(session.signatureList[0].extension), std::string(31, 'x'));
  EXPECT_EQ(std::string(session.signatureList[0].category), std::string(15, 'y'));
}

TEST(SelectedSignatures, ReverseOrderSizesAndDefaults) {
  FILESIGNATURE a = MakeRecord("a", 1, {1}), b = MakeRecord("b", 2, {2}), c = MakeRecord("c", 3, {3});
  FILESIGNATURE off = MakeRecord("off", 4, {4});
  off.selected = 0;
  a.defaultSize = 0;
  b.defaultSize = 4096;
  std::uint32_t count = 0;
  // off is skipped and the rest come out reversed as c, b, a, each with user size 1 KB = 1024. A
  // default size of 0 becomes 1, while 4096 is kept.
  std::vector<FILESIGNATURE> selected = BuildSelectedSignatures({a, off, b, c}, "1", "KB", count);
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(Extensions(selected), (std::vector<std::string>{"c", "b", "a"}));
  for (const FILESIGNATURE& record : selected) EXPECT_EQ(std::uint32_t{record.userSize}, 1024u);
  EXPECT_EQ(std::uint32_t{selected[2].defaultSize}, 1u);
  EXPECT_EQ(std::uint32_t{selected[1].defaultSize}, 4096u);
  // A list with nothing selected gives an empty result and resets count from 3 to 0.
  EXPECT_TRUE(BuildSelectedSignatures({off}, "1", "KB", count).empty());
  EXPECT_EQ(count, 0u);
}

TEST(SelectedSignatures, SizeTextAndUnit) {
  struct Row {
    const char* text;
    const char* unit;
    std::uint32_t userSize;
  };
  // 3 MB = 3 × 1 048 576 and 2 GB = 2^31. 4 GB and 4 194 304 KB are both 2^32 and clamp to 4 294
  // 967 295. 12abc reads its leading 12, giving 12 × 1024 = 12288.
  for (Row row : {Row{"1", "KB", 1024}, Row{"3", "MB", 3145728}, Row{"2", "GB", 2147483648u},
                  Row{"4", "GB", 4294967295u}, Row{"12abc", "KB", 12288}, Row{"4194304", "KB", 4294967295u}}) {
    std::uint32_t count = 0;
    std::vector<FILESIGNATURE> selected = BuildSelectedSignatures({MakeRecord("a", 1, {1})}, row.text, row.unit, count);
    EXPECT_EQ(std::uint32_t{selected.at(0).userSize}, row.userSize) << row.text << row.unit;
  }
}

class SelectionTest : public CatalogueTest {
 protected:
  void SetUp() override {
    // jpg is selected and links on to pdf, the last record, which is not selected.
    FILESIGNATURE jpg = MakeRecord("jpg", 167, {0xFF, 0xD8, 0xFF});
    FILESIGNATURE pdf = MakeRecord("pdf", 1001, {'%', 'P', 'D', 'F'});
    pdf.selected = 0;
    WriteWholeFile(dir / "cat", CatalogueBytes({Linked(jpg, 1), Linked(pdf, 0)}));
  }
  int Prepare(std::vector<std::string> types, bool all, const char* size, const char* unit) {
    return PrepareSignatureSearch(types, all, size, unit, (dir / "cat").string(), error);
  }
  std::string error;
};

TEST_F(SelectionTest, ChoosesByExtensionAllOrThePreselection) {
  ASSERT_EQ(Prepare({}, false, "1", "KB"), 1);
  EXPECT_EQ(Extensions(session.signatureList), (std::vector<std::string>{"jpg"}));
  // The type PDF finds the pdf record even though the case differs.
  ASSERT_EQ(Prepare({"PDF"}, false, "1", "KB"), 1);
  EXPECT_EQ(Extensions(session.signatureList), (std::vector<std::string>{"pdf"}));
  // With all set, both records come back in reverse file order, and 2 MB is 2 097 152.
  ASSERT_EQ(Prepare({}, true, "2", "MB"), 1);
  EXPECT_EQ(Extensions(session.signatureList), (std::vector<std::string>{"pdf", "jpg"}));
  EXPECT_EQ(std::uint32_t{session.signatureList[0].userSize}, 2097152u);
}

TEST_F(SelectionTest, RefusesUnknownTypesSizesOutOfRangeAndMissingCatalogues) {
  EXPECT_EQ(Prepare({"xyz"}, false, "1", "KB"), 0);
  EXPECT_NE(error.find("xyz"), std::string::npos);
  EXPECT_EQ(Prepare({}, true, "0", "KB"), 0);
  EXPECT_EQ(error, "Please provide value in range of 1KB to 4GB");
  EXPECT_EQ(Prepare({}, true, "5", "GB"), 0);
  // 4 GB is in range even though it clamps to 4 294 967 295, as the size table above shows.
  EXPECT_EQ(Prepare({}, true, "4", "GB"), 1);
  EXPECT_EQ(Prepare({}, true, "99999999999999999999999", "GB"), 0) << "no wrap-around into range";
  EXPECT_EQ(Prepare({}, true, "17179869184", "GB"), 0) << "2^34 GB wraps to 0 in 64 bits";
  // A catalogue path that does not exist fails with the retrieval message.
  EXPECT_EQ(PrepareSignatureSearch({}, true, "1", "KB", (dir / "missing").string(), error), 0);
  EXPECT_NE(error.find("Failed to retrieve signatures information"), std::string::npos);
}

// The catalogue the build ships: every format has a type, every type a
// recogniser, and the table
// keeps formats that share first bytes apart by pattern or offset.
TEST(ShippedCatalogue, CoversEveryRecogniserAndKeepsPatternsApart) {
  std::string path = BuiltProgram("Signature").string();
  ASSERT_EQ(OpenSignatureCatalogueAt(path), 1) << path;
  ASSERT_EQ(LoadSignatureCatalogue(), 1);
  std::set<std::uint32_t> numbers;
  // Each (offset, pattern) pair must be new, so no two records match the same bytes at the same
  // place.
  std::set<std::pair<std::uint16_t, std::string>> patterns;
  bool mp3Entry = false;
  for (const FILESIGNATURE& record : session.signatureList) {
    numbers.insert(record.typeNumber);
    std::uint16_t offset = record.patternOffset;
    std::string key(reinterpret_cast<const char*>(record.pattern), record.patternLength);
    EXPECT_TRUE(patterns.emplace(offset, key).second) << record.typeName;
    // Each pattern must end within the first 512 bytes.
    EXPECT_LE(offset + record.patternLength, 512) << record.typeName;
    EXPECT_NE(record.category[0], '\0') << record.typeName;
    mp3Entry = mp3Entry || (key == "ID" && offset == 0 && std::string(record.extension) == "mp3" &&
                            record.typeNumber == TYPE_MP3);
  }
  EXPECT_TRUE(mp3Entry);
  // The check runs both ways: every registered format has a type in the catalogue, and each
  // catalogue type has a recogniser.
  for (const FormatDescriptor* format : RegisteredFormats()) {
    EXPECT_TRUE(numbers.contains(format->typeNumber)) << "no type for format " << format->typeNumber;
  }
  for (std::uint32_t number : numbers) EXPECT_NE(FindRecogniser(number), nullptr) << "type " << number << " unmeasured";
  // This test uses no fixture, so the engine is reset by hand.
  ResetEngine();
}

}  // namespace
