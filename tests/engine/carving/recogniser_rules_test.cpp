// The measuring rules of the recognisers on small built files, with the
// corrupted and hostile variants that must be rejected or cut short.
#include <gtest/gtest.h>

#include "engine/carving/recognisers/recognisers.h"
#include "engine/session/session.h"
#include "engine/session/source_open.h"
#include "tests/engine/carving/raw_image.h"
#include "tests/support/tools.h"

namespace {

// --- MIDI, BMP, MRW, RIFF ------------------------------------------------------

std::vector<std::uint8_t> Midi(std::vector<std::uint32_t> trackLengths) {
  // Builds a 14-byte header chunk (8-byte chunk head and a 6-byte body left zero), then one MTrk
  // chunk per length, each 8 + length bytes long. So Midi({100, 200}) is 14 + 108 + 208 = 330
  // bytes.
  std::vector<std::uint8_t> file;
  PutText(file, 0, "MThd");
  PutBe32(file, 4, 6);
  file.resize(14);
  for (std::uint32_t length : trackLengths) {
    std::size_t at = file.size();
    PutText(file, at, "MTrk");
    PutBe32(file, at + 4, length);
    // Resizing past the track head fills the body with 0x40 bytes and moves the next track's start
    // to this chunk's declared end, so the length fields and the layout always agree.
    file.resize(at + 8 + length, 0x40);
  }
  return file;
}

TEST(SimpleRecognisers, MidiEndsWithItsLastTrackAndBeforeTheNextFile) {
  Measured m = Measure(RecogniseMidi, Midi({100, 200}));
  EXPECT_EQ(m.accepted, 1);
  EXPECT_EQ(m.foundSize, 14u + 108 + 208);
  std::vector<std::uint8_t> two = Midi({100});
  std::vector<std::uint8_t> next = Midi({300});
  two.insert(two.end(), next.begin(), next.end());
  // With two files back to back, measuring stops at the second MThd after 14 + 108 = 122 bytes
  // instead of running on into the 300-byte track that follows.
  EXPECT_EQ(Measure(RecogniseMidi, two).foundSize, 14u + 108) << "a second header starts another file";
  // Midi({}) is the 14-byte header alone, which must be refused.
  EXPECT_EQ(Measure(RecogniseMidi, Midi({})).accepted, 0) << "no track";
}

// Writes the 14-byte file header (size at 2, reserved at 6, pixel offset at 10 set to 14 +
// infoSize) and the info header's own size at 14. It then pads to 600 bytes of value 7, so any
// field not written later, such as width or height, holds filler.
std::vector<std::uint8_t> Bitmap(std::uint32_t size, std::uint32_t reserved, std::uint32_t infoSize) {
  std::vector<std::uint8_t> file = {'B', 'M'};
  PutLe32(file, 2, size);
  PutLe32(file, 6, reserved);
  PutLe32(file, 10, 14 + infoSize);
  PutLe32(file, 14, infoSize);
  file.resize(600, 7);
  return file;
}

TEST(SimpleRecognisers, BitmapSizeFieldIsTheLength) {
  // The size field of 600 is taken as the length for both the 40-byte and the 124-byte info
  // header.
  EXPECT_EQ(Measure(RecogniseBmp, Bitmap(600, 0, 40)).foundSize, 600u);
  EXPECT_EQ(Measure(RecogniseBmp, Bitmap(600, 0, 124)).foundSize, 600u);
  std::vector<std::uint8_t> unsized = Bitmap(0, 0, 40);
  PutLe32(unsized, 18, 10);  // width: 10 pixels of 24 bits, 32 bytes a row with padding
  PutLe32(unsized, 22, static_cast<std::uint32_t>(-7));  // top-down, 7 rows
  PutLe16(unsized, 28, 24);
  PutLe32(unsized, 30, 0);
  // With the size field 0, the length is the 14 + 40 header bytes plus 7 rows of 32 bytes: 54 +
  // 224 = 278.
  EXPECT_EQ(Measure(RecogniseBmp, unsized).foundSize, 54u + 7 * 32) << "no size field: the rows give it";
  // A nonzero compression field at 30 takes away the only other way to derive the length.
  PutLe32(unsized, 30, 1);
  EXPECT_EQ(Measure(RecogniseBmp, unsized).accepted, 0) << "compressed, no size field: not measurable";
}

TEST(SimpleRecognisers, BitmapHeaderThatIsNoBitmapIsRejected) {
  EXPECT_EQ(Measure(RecogniseBmp, Bitmap(600, 0x1234, 40)).accepted, 0) << "reserved bytes set";
  EXPECT_EQ(Measure(RecogniseBmp, Bitmap(600, 0, 41)).accepted, 0) << "unknown info header";
  // A size of 20 is below the pixel offset of 54.
  EXPECT_EQ(Measure(RecogniseBmp, Bitmap(20, 0, 40)).accepted, 0) << "file ends before its pixels";
}

TEST(SimpleRecognisers, MinoltaRawFromItsHeaderFields) {
  // The fields as the test sets them are a big-endian length at 4, which the expected size adds 8
  // to, 16-bit height and width at 24 and 26, and the bit-depth byte at 32.
  std::vector<std::uint8_t> file = {0x00, 'M', 'R', 'M'};
  PutBe32(file, 4, 3000);
  PutBe16(file, 24, 1000);  // height
  PutBe16(file, 26, 1500);  // width
  file.resize(33);
  file[32] = 12;            // bits per sample
  // 3000 + 8 + 1000 × 1500 × 12 / 8 = 3008 + 2 250 000 = 2 253 008, and this product divides by 8
  // exactly.
  EXPECT_EQ(Measure(RecogniseMrw, file).foundSize, 3000u + 8 + 1000u * 1500 * 12 / 8);
}

TEST(SimpleRecognisers, MinoltaRawWhoseProductExceeds32BitsIsNotWrappedSmall) {
  std::vector<std::uint8_t> file = {0x00, 'M', 'R', 'M'};
  PutBe32(file, 4, 100);
  PutBe16(file, 24, 0xFFFF);
  PutBe16(file, 26, 0xFFFF);
  file.resize(33);
  file[32] = 255;
  // 65535 × 65535 = 4 294 836 225 still fits in 32 bits, but times 255 it is about 1.1 × 10^12
  // bits. The expectation computes in 64 bits and rounds the bytes up: 108 + 136 897 904 672, far
  // past the 33 bytes actually present.
  EXPECT_EQ(Measure(RecogniseMrw, file).foundSize, 108u + (0xFFFFULL * 0xFFFF * 255 + 7) / 8);
}

// Lays out RIFF, the little-endian length, the form and first chunk tag at 8 and 12, and that
// chunk's length at 16, then sizes the file to length + 8. Form and chunk must be 4 characters
// each, or the length at 16 lands on text.
std::vector<std::uint8_t> Riff(const std::string& form, std::uint32_t length, const std::string& chunk,
                               std::uint32_t chunkLength) {
  std::vector<std::uint8_t> file;
  PutText(file, 0, "RIFF");
  PutLe32(file, 4, length);
  PutText(file, 8, form + chunk);
  PutLe32(file, 16, chunkLength);
  file.resize(length + 8, 0x55);
  return file;
}

TEST(SimpleRecognisers, RiffEndsAtItsLengthPlusEight) {
  EXPECT_EQ(Measure(RecogniseAvi, Riff("AVI ", 5000, "LIST", 100)).foundSize, 5008u);
  EXPECT_EQ(Measure(RecogniseWave, Riff("WAVE", 3000, "fmt ", 16)).foundSize, 3008u);
  // 998 + 8 = 1006, and the 980-byte VP8 chunk starting at 20 ends at 1000, inside the file.
  EXPECT_EQ(Measure(RecogniseWebp, Riff("WEBP", 998, "VP8 ", 980)).foundSize, 1006u);
  std::vector<std::uint8_t> large = Riff("AVI ", 5000, "LIST", 100);
  std::vector<std::uint8_t> extension = Riff("AVIX", 3000, "LIST", 100);
  large.insert(large.end(), extension.begin(), extension.end());
  EXPECT_EQ(Measure(RecogniseAvi, large).foundSize, 5008u + 3008) << "OpenDML extension chunks belong to the file";
}

// Things that hold a RIFF form type at offset 8 without being RIFF files.
TEST(SimpleRecognisers, RiffTrapsAreRejected) {
  std::vector<std::uint8_t> entry;
  PutText(entry, 0, "SAMPLE  AVI ");  // a FAT directory entry: name, extension, archive attribute
  entry.resize(32, 0);
  // The entry's file-size field at 28 holds 240 MiB (251 658 240), a length that would give a
  // large file.
  PutLe32(entry, 28, 240u << 20);
  EXPECT_EQ(Measure(RecogniseAvi, entry).accepted, 0) << "directory entry";
  std::vector<std::uint8_t> text;
  // Offset 8 of this text spells the AVI form, but the length field is letters.
  PutText(text, 0, "RIFFxxxxAVI and some text about video files");
  EXPECT_EQ(Measure(RecogniseAvi, text).accepted, 0) << "text";
  // A first chunk of 6000 bytes cannot fit in a RIFF body of 5000.
  EXPECT_EQ(Measure(RecogniseAvi, Riff("AVI ", 5000, "LIST", 6000)).accepted, 0) << "first chunk overflows";
  EXPECT_EQ(Measure(RecogniseAvi, Riff("AVI ", 5000, "\x01\x02\x03\x04", 100)).accepted, 0) << "unprintable tag";
}

TEST(SimpleRecognisers, WaveNeedsItsFormTag) {
  // These 12 bytes are a RIFF header with the AVI form, which the wave recogniser must refuse.
  std::vector<std::uint8_t> file = {'R', 'I', 'F', 'F'};
  PutLe32(file, 4, 1000);
  PutText(file, 8, "AVI ");
  EXPECT_EQ(Measure(RecogniseWave, file).accepted, 0);
}

// --- formats no Debian tool writes: RAR, PE, EPS with a preview ----------------

std::vector<std::uint8_t> Rar4(std::uint32_t packed) {
  std::vector<std::uint8_t> file = {'R', 'a', 'r', '!', 0x1A, 0x07, 0x00};
  // Main header block: CRC, type 0x73 at byte 2, flags, and header size 13 at bytes 5–6, with the
  // rest zero.
  std::vector<std::uint8_t> main = {0, 0, 0x73, 0, 0, 13, 0, 0, 0, 0, 0, 0, 0};
  file.insert(file.end(), main.begin(), main.end());
  std::size_t at = file.size();  // a file block: 7-byte header, packed size, 25 more header bytes, the data
  file.resize(at + 32, 0);
  file[at + 2] = 0x74;
  // Flags 0x8000 and header size 32; the packed size at 7 adds the data area, so the block spans
  // 32 + packed bytes.
  PutLe16(file, at + 3, 0x8000);
  PutLe16(file, at + 5, 32);
  PutLe32(file, at + 7, packed);
  file.resize(file.size() + packed, 0x5C);
  // The end block has type 0x7B and size 7, so Rar4(1000) totals 7 + 13 + 32 + 1000 + 7 = 1059
  // bytes.
  std::vector<std::uint8_t> end = {0, 0, 0x7B, 0, 0, 7, 0};
  file.insert(file.end(), end.begin(), end.end());
  return file;
}

std::vector<std::uint8_t> Rar5() {
  std::vector<std::uint8_t> file = {'R', 'a', 'r', '!', 0x1A, 0x07, 0x01, 0x00};
  // Each block is a 4-byte CRC left zero, then a header size counting the bytes after it, then
  // type and flags. The file header's size 9 covers type, flags, the two-byte data size and five
  // filler bytes. Total: 8 + 8 + 14 + 300 + 8 = 338 bytes.
  std::vector<std::uint8_t> blocks = {
      0, 0, 0, 0, 3, 1, 0, 0,                             // main header: type 1, no flags, archive flags 0
      0, 0, 0, 0, 9, 2, 2, 0xAC, 0x02, 1, 2, 3, 4, 5,     // file header: data area of 300 bytes (vint AC 02)
  };
  file.insert(file.end(), blocks.begin(), blocks.end());
  file.resize(file.size() + 300, 0x5C);
  std::vector<std::uint8_t> end = {0, 0, 0, 0, 3, 5, 0, 0};  // end of archive
  file.insert(file.end(), end.begin(), end.end());
  return file;
}

TEST(BuiltFormats, RarArchivesEndWithTheirEndBlock) {
  std::vector<std::uint8_t> rar4 = Rar4(1000);
  EXPECT_EQ(Measure(RecogniseRar, rar4).foundSize, rar4.size());
  std::vector<std::uint8_t> rar5 = Rar5();
  EXPECT_EQ(Measure(RecogniseRar, rar5).foundSize, rar5.size());
  rar4.resize(rar4.size() - 7);  // no end block: the walk meets noise
  EXPECT_EQ(Measure(RecogniseRar, rar4).accepted, 0);
}

// A PE32 file: two sections and a certificate table behind them.
std::vector<std::uint8_t> Pe(bool signedFile) {
  // The pointer at 0x3C sends the reader to the PE signature at 0x80, and the COFF header follows
  // at 0x84.
  std::vector<std::uint8_t> file = {'M', 'Z', 0x90, 0, 3, 0};
  PutLe32(file, 0x3C, 0x80);
  PutText(file, 0x80, std::string("PE\0\0", 4));
  PutLe16(file, 0x86, 2);       // sections
  PutLe16(file, 0x94, 224);     // optional header size
  PutLe16(file, 0x98, 0x10B);   // PE32
  PutLe32(file, 0x98 + 92, 16);  // data directories
  if (signedFile) {
    // Data directory 4, the certificate table, sits 32 bytes into the directories: file offset
    // 0xA00, size 0x100, ending at 0xB00.
    PutLe32(file, 0x98 + 96 + 32, 0xA00);
    PutLe32(file, 0x98 + 96 + 36, 0x100);
  }
  // The section table starts after the 224-byte optional header, at 0x178. Each 40-byte entry has
  // its raw size at 16 and raw offset at 20, so the two sections span 0x400–0x600 and 0x600–0xA00.
  std::size_t table = 0x98 + 224;
  PutLe32(file, table + 16, 0x200);
  PutLe32(file, table + 20, 0x400);
  PutLe32(file, table + 40 + 16, 0x400);
  PutLe32(file, table + 40 + 20, 0x600);
  file.resize(signedFile ? 0xB00 : 0xA00, 0x11);
  return file;
}

TEST(BuiltFormats, ExecutablesEndAtTheirFurthestSectionOrCertificates) {
  // Unsigned, the furthest section end 0xA00 (2560) is the size; signed, the certificates push it
  // to 0xB00 (2816).
  EXPECT_EQ(Measure(RecognisePe, Pe(false)).foundSize, 0xA00u);
  EXPECT_EQ(Measure(RecognisePe, Pe(true)).foundSize, 0xB00u);
  std::vector<std::uint8_t> noPe = Pe(false);
  // Breaking the signature at 0x80 leaves only the MZ header.
  noPe[0x80] = 'X';
  EXPECT_EQ(Measure(RecognisePe, noPe).accepted, 0);
}

TEST(BuiltFormats, FujiRawEndsAfterItsFurthestPart) {
  std::vector<std::uint8_t> file;
  PutText(file, 0, "FUJIFILMCCD-RAW 0201FF383501");
  PutBe32(file, 84, 148);   // embedded JPEG
  PutBe32(file, 88, 1000);
  PutBe32(file, 92, 1148);  // CFA header
  PutBe32(file, 96, 100);
  PutBe32(file, 100, 1248);  // CFA data
  PutBe32(file, 104, 3000);
  file.resize(4248, 0x33);
  // The offset/length pairs end at 148 + 1000 = 1148, 1148 + 100 = 1248 and 1248 + 3000 = 4248;
  // the furthest end is the size.
  EXPECT_EQ(Measure(RecogniseFujiRaw, file).foundSize, 4248u);
  PutBe32(file, 84, 20);  // a part inside the header: no RAF
  EXPECT_EQ(Measure(RecogniseFujiRaw, file).accepted, 0);
}

TEST(BuiltFormats, EpsWithPreviewEndsAtItsFurthestPart) {
  std::vector<std::uint8_t> file = {0xC5, 0xD0, 0xD3, 0xC6};
  PutLe32(file, 4, 30);    // PostScript
  PutLe32(file, 8, 100);
  PutLe32(file, 20, 130);  // TIFF preview
  PutLe32(file, 24, 50);
  file.resize(180, 0x25);
  // 30 + 100 = 130 and 130 + 50 = 180; the furthest end is the size.
  EXPECT_EQ(Measure(RecogniseEpsPreview, file).foundSize, 180u);
}

// --- PNG -----------------------------------------------------------------------

std::vector<std::uint8_t> Png(std::uint8_t depth, std::uint8_t colour, const std::vector<std::string>& chunks) {
  // Signature, then IHDR of length 13 for a 20 × 10 image: 33 = 8 + 4 + 4 + 13 + 4 CRC bytes. Each
  // named chunk is 40 data bytes plus length, type and 4 filler CRC bytes, 52 in all.
  std::vector<std::uint8_t> file = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  PutBe32(file, 8, 13);
  PutText(file, 12, "IHDR");
  PutBe32(file, 16, 20);
  PutBe32(file, 20, 10);
  file.resize(33);
  file[24] = depth;
  file[25] = colour;
  for (const std::string& type : chunks) {
    std::size_t at = file.size();
    PutBe32(file, at, 40);
    PutText(file, at + 4, type);
    file.resize(at + 12 + 40, 0x55);
  }
  return file;
}

TEST(PngRecogniser, EndsAfterIend) {
  Measured m = Measure(RecognisePng, Png(8, 2, {"IDAT", "IDAT", "IEND"}));
  EXPECT_EQ(m.accepted, 1);
  // 33 + 3 × 52 = 189, ending with IEND.
  EXPECT_EQ(m.foundSize, 33u + 3 * 52);
}

TEST(PngRecogniser, ChunkWithoutLetterTypeEndsTheFileAtItsStart) {
  Measured m = Measure(RecognisePng, Png(8, 6, {"IDAT", "tEXt", std::string("\x00\x01\x02\x03", 4)}));
  // The third chunk's type holds no letters, so the size stops at its start: 33 + 104 = 137.
  EXPECT_EQ(m.foundSize, 33u + 2 * 52);
}

TEST(PngRecogniser, RejectsImpossibleHeaders) {
  // Bit depth 3 and colour type 5 are not valid PNG values.
  EXPECT_EQ(Measure(RecognisePng, Png(3, 2, {"IEND"})).accepted, 0);
  EXPECT_EQ(Measure(RecognisePng, Png(8, 5, {"IEND"})).accepted, 0);
}

// --- GIF -----------------------------------------------------------------------

std::vector<std::uint8_t> Gif(bool trailer) {
  // A 4 × 4 screen whose packed byte 0x80 announces a global colour table; size field 0 means 2
  // entries of 3 bytes.
  std::vector<std::uint8_t> file = {'G', 'I', 'F', '8', '9', 'a', 4, 0, 4, 0, 0x80, 0, 0};
  file.resize(13 + 6, 0x11);                                  // global colour table of 2 entries
  for (std::uint8_t b : {0x21, 0xF9, 4, 1, 0, 0, 0, 0}) file.push_back(b);  // graphic control extension
  for (std::uint8_t b : {0x2C, 0, 0, 0, 0, 4, 0, 4, 0, 0}) file.push_back(b);  // image descriptor
  // LZW minimum code size 2, one 5-byte sub-block and the zero terminator. The file is 13 + 6 + 8
  // + 10 + 8 = 45 bytes, 46 with the trailer.
  for (std::uint8_t b : {2, 5, 0x84, 0x8F, 0xA9, 0xCB, 0xED, 0}) file.push_back(b);  // LZW data
  if (trailer) file.push_back(0x3B);
  return file;
}

TEST(GifRecogniser, MeasuresUpToTheTrailer) {
  std::vector<std::uint8_t> file = Gif(true);
  EXPECT_EQ(Measure(RecogniseGif, file).foundSize, file.size());
}

TEST(GifRecogniser, CutFileEndsAtTheFirstByteThatIntroducesNoBlock) {
  std::vector<std::uint8_t> file = Gif(false);
  file.push_back(0x99);
  // 0x99 introduces no block, so the size stops before it at 45 bytes.
  EXPECT_EQ(Measure(RecogniseGif, file).foundSize, file.size() - 1);
}

TEST(GifRecogniser, CutFileFollowedByZerosEndsWhereTheZerosBegin) {
  std::vector<std::uint8_t> file = Gif(false);
  RawImage image(4096);  // 2 MiB of zeros behind the file
  image.Place(kAt, file);
  image.Install();
  // Placed at sector kAt with zeros after it, the file must end where the zeros start rather than
  // count them in.
  RecogniserResult result = RecogniseAt(RecogniseGif, kAt);
  EXPECT_TRUE(result.accepted);
  EXPECT_EQ(result.size, file.size());
}

// --- JPEG ----------------------------------------------------------------------

// SOI, APP0, a frame header of the given kind, SOS, entropy data, and EOI when asked.
std::vector<std::uint8_t> Jpeg(std::uint8_t frameMarker, std::size_t dataBytes, bool endMarker) {
  std::vector<std::uint8_t> file = {0xFF, 0xD8, 0xFF, 0xE0};
  PutBe16(file, 4, 16);
  PutText(file, 6, "JFIF");
  // The APP0 length of 16 includes its own two bytes, so SOI + marker + 16 = 20 bytes.
  file.resize(2 + 2 + 16);
  std::size_t at = file.size();
  for (std::uint8_t b : {std::uint8_t{0xFF}, frameMarker}) file.push_back(b);
  // Frame header of length 11: precision 8 at +4, then height and width, with the rest left zero.
  PutBe16(file, at + 2, 11);
  file.resize(at + 2 + 11);
  file[at + 4] = 8;
  PutBe16(file, at + 5, 480);  // height
  PutBe16(file, at + 7, 640);  // width
  at = file.size();
  for (std::uint8_t b : {0xFF, 0xDA}) file.push_back(b);
  PutBe16(file, at + 2, 8);
  file.resize(at + 2 + 8);
  std::vector<std::uint8_t> data = SeededBytes(dataBytes, 5);
  for (std::size_t i = 0; i + 1 < data.size(); ++i) {
    if (data[i] == 0xFF) data[i + 1] = 0x00;  // stuffed, as in real entropy-coded data
  }
  // A final 0xFF has no byte after it to stuff, so it is cleared, and every 0xFF in the data stays
  // followed by 0x00.
  if (!data.empty() && data.back() == 0xFF) data.back() = 0;
  file.insert(file.end(), data.begin(), data.end());
  if (endMarker) {
    file.push_back(0xFF);
    file.push_back(0xD9);
  }
  return file;
}

TEST(JpegRecogniser, EndsRightAfterTheEndMarkerFarBehindTheScan) {
  // 100 KiB of entropy data puts the end marker 200 sectors after the scan header.
  std::vector<std::uint8_t> file = Jpeg(0xC0, 100 * 1024, true);
  Measured m = Measure(RecogniseJpeg, file);
  EXPECT_EQ(m.accepted, 1);
  EXPECT_EQ(m.foundSize, file.size());
}

TEST(JpegRecogniser, ProgressiveFrameIsMeasuredLikeABaselineOne) {
  std::vector<std::uint8_t> file = Jpeg(0xC2, 1000, true);
  EXPECT_EQ(Measure(RecogniseJpeg, file).foundSize, file.size());
}

TEST(JpegRecogniser, SegmentsTooShortOrNoFrameHeaderAreRejected) {
  std::vector<std::uint8_t> empty = Jpeg(0xC0, 1000, true);
  // A segment length of 0 cannot even cover its own two length bytes.
  PutBe16(empty, 4, 0);  // FF D8 FF E0 00 00
  EXPECT_EQ(Measure(RecogniseJpeg, empty).accepted, 0);
  std::vector<std::uint8_t> noFrame = Jpeg(0xC4, 1000, true);  // a table where the frame header belongs
  EXPECT_EQ(Measure(RecogniseJpeg, noFrame).accepted, 0);
}

TEST(JpegRecogniser, WithoutEndMarkerTheEstimateIsTakenWithoutSkip) {
  std::vector<std::uint8_t> file = Jpeg(0xC0, 1000, false);
  Measured m = Measure(RecogniseJpeg, file, 2000, false);
  // There are 20 + 13 + 10 = 43 bytes before the entropy data, so the scan starts in sector 0.
  std::uint64_t scanSector = (file.size() - 1000) / 512;
  EXPECT_EQ(m.accepted, 1);
  // The estimate counts from the scan's sector: 640 × 480 × 3 / 2 = 460 800 bytes is 900 sectors,
  // so the size is 460 800.
  EXPECT_EQ(m.foundSize, (scanSector + 640 * 480 * 3 / 2 / 512) * 512);
  EXPECT_EQ(m.skipFlag, 0);
}

TEST(JpegRecogniser, EndMarkerInTheLastSectorsOfTheSourceIsFound) {
  std::vector<std::uint8_t> file = Jpeg(0xC0, 3000, true);
  // 43 header bytes, 3000 data bytes and the 2-byte marker make 3045 bytes, all expected.
  Measured m = Measure(RecogniseJpeg, file, 0);
  EXPECT_EQ(m.foundSize, file.size());
}

}  // namespace
