// The TIFF-structure recognisers on files built directory by directory, in
// both byte orders, with the switches that tell plain TIFF, CR2 and NEF apart
// and directory chains that loop or point far outside the source.
#include <gtest/gtest.h>

#include "engine/session/session.h"
#include "engine/session/source_open.h"
#include "tests/engine/carving/raw_image.h"

namespace {

// TIFF field type codes; Add checks only SHORT, to choose how an entry's value field is laid out.
enum : std::uint16_t { BYTE = 1, ASCII = 2, SHORT = 3, LONG = 4, UNDEFINED = 7 };

// A 12-byte directory entry; value holds the value itself when it fits in four bytes, else the
// offset of the values.
struct Entry {
  std::uint16_t tag;
  std::uint16_t type;
  std::uint32_t count;
  std::uint32_t value;          // LONG value or offset
  std::uint16_t second = 0;     // for SHORT with count 2: the second value (value holds the first)
};

struct Directory {
  std::uint32_t offset;
  std::vector<Entry> entries;
  std::uint32_t next = 0;
};

// A zero-filled image of fixed size behind a TIFF header. Add writes directories and U16/U32 place
// out-of-line data, all in the byte order chosen at construction.
class TiffFile {
 public:
  TiffFile(bool bigEndian, std::uint32_t firstDirectory, std::size_t size) : big_(bigEndian), bytes_(size, 0) {
    PutText(bytes_, 0, big_ ? std::string("MM\0*", 4) : std::string("II*\0", 4));
    U32(4, firstDirectory);
  }
  TiffFile& Add(const Directory& d) {
    // A directory takes 2 + 12 × entries + 4 bytes: three entries at 1008 fill 1008 to 1049, with
    // the next offset at 1046.
    U16(d.offset, static_cast<std::uint16_t>(d.entries.size()));
    std::size_t at = d.offset + 2;
    for (const Entry& e : d.entries) {
      U16(at, e.tag);
      U16(at + 2, e.type);
      U32(at + 4, e.count);
      // One or two SHORTs go in as 16-bit halves so the first sits in the entry's bytes 8-9 in
      // either order; 10 written as a big-endian 32-bit value would land in bytes 10-11 instead.
      if (e.type == SHORT && e.count <= 2) {
        U16(at + 8, static_cast<std::uint16_t>(e.value));
        U16(at + 10, e.second);
      } else {
        U32(at + 8, e.value);
      }
      at += 12;
    }
    U32(at, d.next);
    return *this;
  }
  void U16(std::size_t at, std::uint16_t v) { big_ ? PutBe16(bytes_, at, v) : PutLe16(bytes_, at, v); }
  void U32(std::size_t at, std::uint32_t v) { big_ ? PutBe32(bytes_, at, v) : PutLe32(bytes_, at, v); }
  std::vector<std::uint8_t>& bytes() { return bytes_; }

 private:
  bool big_;
  std::vector<std::uint8_t> bytes_;
};

// Width, one strip's offset and its length; an accepted file reports offset + length.
std::vector<Entry> OneStrip(std::uint32_t offset, std::uint32_t length) {
  return {{256, SHORT, 1, 10}, {273, LONG, 1, offset}, {279, LONG, 1, length}};
}

TEST(TiffRecogniser, SingleStripGivesItsEnd) {
  for (bool big : {false, true}) {
    // The directory comes after the strip: the size is the strip's end, 1008, not the directory's
    // end at 1050.
    TiffFile file(big, 1008, 1100);
    file.Add({1008, OneStrip(8, 1000)});
    Measured m = Measure(RecogniseTiff, file.bytes());
    EXPECT_EQ(m.accepted, 1) << (big ? "big-endian" : "little-endian");
    EXPECT_EQ(m.foundSize, 1008u);
    }
}

TEST(TiffRecogniser, EntryLimitsMakeADirectoryBad) {
  // Even 51 entries end at 626, below the strip at 1500, so only the count decides.
  auto withEntries = [](std::size_t n) {
    TiffFile file(false, 8, 2048);
    std::vector<Entry> entries = OneStrip(1500, 100);
    while (entries.size() < n) entries.push_back({700, BYTE, 1, 0});
    file.Add({8, entries});
    return file.bytes();
  };
  EXPECT_EQ(Measure(RecogniseTiff, withEntries(50)).accepted, 1);
  EXPECT_EQ(Measure(RecogniseTiff, withEntries(51)).accepted, 0);
  EXPECT_EQ(Measure(RecogniseTiffLittleEndian, withEntries(30)).accepted, 1);
  EXPECT_EQ(Measure(RecogniseTiffLittleEndian, withEntries(31)).accepted, 0);
}

TEST(TiffRecogniser, OddOffsets) {
  TiffFile oddFirst(false, 9, 2048);
  oddFirst.Add({9, OneStrip(1500, 100)});
  EXPECT_EQ(Measure(RecogniseTiff, oddFirst.bytes()).accepted, 0);

  TiffFile oddNext(false, 16, 2048);
  // With the CR2 marker at byte 8, RecogniseCr2 reports 1500 + 100 despite the odd next offset
  // 1001.
  PutText(oddNext.bytes(), 8, std::string("CR\2\0", 4));
  oddNext.Add({16, OneStrip(1500, 100), 1001});
  EXPECT_EQ(Measure(RecogniseCr2, oddNext.bytes()).foundSize, 1600u) << "lenient: offsets are not checked";
  // Without the marker RecogniseTiff takes the file, and its odd next offset condemns the only
  // directory.
  PutText(oddNext.bytes(), 8, std::string("\0\0\0\0", 4));
  EXPECT_EQ(Measure(RecogniseTiff, oddNext.bytes()).accepted, 0) << "strict: the only directory is bad";
}

TEST(TiffRecogniser, LastValueOfShortPairAndDataBlocksInEntryOrder) {
  TiffFile pair(false, 8, 6000);
  // A SHORT pair of offsets 100 and 5000 with one byte count of 10 yields the last offset: 5000 +
  // 10.
  pair.Add({8, {{273, SHORT, 2, 100, 5000}, {279, LONG, 1, 10}}});
  EXPECT_EQ(Measure(RecogniseTiff, pair.bytes()).foundSize, 5010u);

  TiffFile blocks(false, 8, 7000);
  // The text at 3000 ends at 3100; the block listed after it starts at 1008, below that end, and
  // does not raise the size though its own end, 6008, lies inside the source.
  blocks.Add({8, {{270, ASCII, 100, 3000}, {37500, UNDEFINED, 5000, 1008}}});
  EXPECT_EQ(Measure(RecogniseTiff, blocks.bytes()).foundSize, 3100u) << "the later block starts below 3100";
}

TEST(TiffRecogniser, ArraysOfStripsUseTheirLastElement) {
  for (bool big : {false, true}) {
    TiffFile file(big, 8, 4096);
    // Count 3 does not fit the entry, so both tags hold array offsets; the SHORT takes Add's
    // 32-bit branch. Expected: last offset 3000 + last count 500.
    file.Add({8, {{273, LONG, 3, 200}, {279, SHORT, 3, 300}}});
    file.U32(200, 1000);
    file.U32(204, 2000);
    file.U32(208, 3000);
    file.U16(300, 10);
    file.U16(302, 20);
    file.U16(304, 500);
    EXPECT_EQ(Measure(RecogniseTiff, file.bytes()).foundSize, 3500u) << (big ? "big-endian" : "little-endian");
  }
}

std::vector<std::uint8_t> NefWithSubDirectories() {
  // Make at 400 and two sub-directory offsets at 500, naming directories at 600 and 800; the main
  // strip ends at 1100, theirs at 20000 and 30000.
  TiffFile file(true, 8, 32768);
  file.Add({8, {{271, ASCII, 18, 400}, {330, LONG, 2, 500}, {273, LONG, 1, 1000}, {279, LONG, 1, 100}}});
  PutText(file.bytes(), 400, "NIKON CORPORATION");
  file.U32(500, 600);
  file.U32(504, 800);
  file.Add({600, OneStrip(10000, 10000)});
  file.Add({800, OneStrip(20000, 10000)});
  return file.bytes();
}

TEST(NefRecogniser, SubDirectoriesAreWalkedAfterTheChain) {
  Measured m = Measure(RecogniseNef, NefWithSubDirectories());
  EXPECT_EQ(m.accepted, 1);
  EXPECT_EQ(m.foundSize, 30000u);
}

TEST(TiffFamily, MarkersTellTheMembersApart) {
  EXPECT_EQ(Measure(RecogniseTiff, NefWithSubDirectories()).accepted, 0) << "NIKO belongs to NEF";
  TiffFile cr2(false, 16, 2048);
  PutText(cr2.bytes(), 8, std::string("CR\2\0", 4));
  cr2.Add({16, OneStrip(1000, 24)});
  EXPECT_EQ(Measure(RecogniseTiff, cr2.bytes()).accepted, 0) << "the CR2 marker belongs to CR2";
  EXPECT_EQ(Measure(RecogniseCr2, cr2.bytes()).foundSize, 1024u);
  EXPECT_EQ(Measure(RecogniseNef, cr2.bytes()).accepted, 0) << "no NIKO";
}

// Raw formats that keep TIFF's magic number are named by their first directory:
// a DNG version entry, else the camera maker's name.
TEST(TiffFamily, RawFilesAreNamedByTheirFirstDirectory) {
  struct Case {
    const char* what;
    Recogniser recogniser;
    bool big;
    std::string make;
    std::uint32_t makeAt;
    bool dngVersion;
    std::string extension;
  };
  const Case cases[] = {
      {"Sony ARW", RecogniseTiff, false, "SONY", 400, false, "arw"},
      {"DNG made by a Sony camera", RecogniseTiff, false, "SONY", 400, true, "dng"},
      {"Pentax PEF", RecogniseTiff, true, "PENTAX Corporation", 400, false, "pef"},
      {"DNG made by a Nikon camera", RecogniseNef, true, "NIKON CORPORATION", 400, true, "dng"},
      {"a maker without a raw format of its own here", RecogniseTiff, false, "Canon", 400, false, ""},
      {"a maker's name past the end of the source", RecogniseTiff, false, "SONY", 0x7FFFFFF0, false, ""},
  };
  for (const Case& c : cases) {
    TiffFile file(c.big, 8, 2048);
    std::vector<Entry> entries = OneStrip(1000, 24);
    entries.push_back({271, ASCII, static_cast<std::uint32_t>(c.make.size() + 1), c.makeAt});
    // Four BYTEs fit the value field, written as one 32-bit value in the file's order.
    if (c.dngVersion) entries.push_back({0xC612, BYTE, 4, 0x01040000});
    file.Add({8, entries});
    // At 0x7FFFFFF0 the name lies past the 2048-byte source, so nothing is written there; the file
    // is still accepted, but its extension must come out empty.
    if (c.makeAt < 1000) PutText(file.bytes(), c.makeAt, c.make);
    Measured m = Measure(c.recogniser, file.bytes());
    EXPECT_EQ(m.accepted, 1) << c.what;
    if (c.makeAt < 1000) {
      EXPECT_EQ(m.foundSize, 1024u) << c.what;
    }
    EXPECT_EQ(m.extension, c.extension) << c.what;
  }
}

TEST(TiffRecogniser, DirectoryChainThatLoopsEnds) {
  TiffFile file(false, 8, 4096);
  // 8 links to 200 and 200 back to 8; the walk stops on the repeat with both strips counted,
  // ending at 2000 + 100.
  file.Add({8, OneStrip(1000, 100), 200});
  file.Add({200, OneStrip(2000, 100), 8});  // points back to the first directory
  EXPECT_EQ(Measure(RecogniseTiff, file.bytes()).foundSize, 2100u);
}

TEST(TiffRecogniser, DirectoryFarOutsideTheSourceEndsTheWalk) {
  TiffFile huge(false, 0x7FFFFFF0, 1024);
  EXPECT_EQ(Measure(RecogniseTiff, huge.bytes()).accepted, 0);
  TiffFile next(false, 8, 2048);
  // A next offset near the top of the 32-bit range ends the walk, keeping the first directory's
  // 1000 + 100.
  next.Add({8, OneStrip(1000, 100), 0xFFFFFFF0});
  EXPECT_EQ(Measure(RecogniseTiff, next.bytes()).foundSize, 1100u);
}

// Olympus and Panasonic raw files are TIFF structures under magic numbers of their own.
TEST(TiffRecogniser, RawFormatsWithTheirOwnMagicNumbers) {
  // Bytes 2-3 take each format's own magic in place of 42, with "U" leaving byte 3 as 0; each size
  // is 1000 + 2000.
  for (auto [magic, extension] : std::vector<std::pair<std::string, std::string>>{{"RO", "orf"}, {"U", "rw2"}}) {
    TiffFile file(false, 8, 4096);
    file.Add({8, {{273, LONG, 1, 1000}, {279, LONG, 1, 2000}}});
    std::vector<std::uint8_t> bytes = file.bytes();
    bytes[2] = static_cast<std::uint8_t>(magic[0]);
    bytes[3] = magic.size() > 1 ? static_cast<std::uint8_t>(magic[1]) : 0;
    Measured m = Measure(RecogniseTiffRaw, bytes);
    EXPECT_EQ(m.foundSize, 3000u) << extension;
    EXPECT_EQ(m.extension, extension);
  }
  TiffFile big(true, 8, 4096);
  big.Add({8, {{273, LONG, 1, 1000}, {279, LONG, 1, 500}}});
  std::vector<std::uint8_t> bytes = big.bytes();
  // The big-endian file holds the two letters in the opposite order; its size is 1000 + 500.
  bytes[2] = 'O';
  bytes[3] = 'R';
  EXPECT_EQ(Measure(RecogniseTiffRaw, bytes).foundSize, 1500u) << "big-endian ORF";
}

}  // namespace
