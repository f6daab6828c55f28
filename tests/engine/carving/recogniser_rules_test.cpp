// The measuring rules of the recognisers on small built files, with the
// corrupted and hostile variants that must be rejected or cut short.
#include <gtest/gtest.h>

#include "engine/carving/recognisers/recognisers.h"
#include "engine/session/session.h"
#include "engine/session/source_open.h"
#include "tests/engine/carving/raw_image.h"
#include "tests/support/tools.h"

namespace {

// --- MIDI, BMP, MRW, length at 4 ---------------------------------------------

std::vector<std::uint8_t> Midi(std::vector<std::uint32_t> trackLengths) {
  std::vector<std::uint8_t> file;
  PutText(file, 0, "MThd");
  PutBe32(file, 4, 6);
  file.resize(14);
  for (std::uint32_t length : trackLengths) {
    std::size_t at = file.size();
    PutText(file, at, "MTrk");
    PutBe32(file, at + 4, length);
    file.resize(at + 8 + length, 0x40);
  }
  return file;
}

TEST(SimpleRecognisers, MidiCountsTwoBytesBeyondItsChunks) {
  Measured m = Measure(RecogniseMidi, Midi({100, 200}));
  EXPECT_EQ(m.accepted, 1);
  EXPECT_EQ(m.foundSize, 14u + 108 + 208 + 2);
  EXPECT_EQ(m.skipFlag, 1);
}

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
  EXPECT_EQ(Measure(RecogniseBmp, Bitmap(600, 0, 40)).foundSize, 600u);
  EXPECT_EQ(Measure(RecogniseBmp, Bitmap(600, 0, 124)).foundSize, 600u);
  Measured unsized = Measure(RecogniseBmp, Bitmap(0, 0, 40));
  EXPECT_EQ(unsized.accepted, 1);
  EXPECT_EQ(unsized.foundSize, 0u) << "no size: the search falls back to the chosen size";
}

TEST(SimpleRecognisers, BitmapHeaderThatIsNoBitmapIsRejected) {
  EXPECT_EQ(Measure(RecogniseBmp, Bitmap(600, 0x1234, 40)).accepted, 0) << "reserved bytes set";
  EXPECT_EQ(Measure(RecogniseBmp, Bitmap(600, 0, 41)).accepted, 0) << "unknown info header";
  EXPECT_EQ(Measure(RecogniseBmp, Bitmap(20, 0, 40)).accepted, 0) << "file ends before its pixels";
}

TEST(SimpleRecognisers, MinoltaRawFromItsHeaderFields) {
  std::vector<std::uint8_t> file = {0x00, 'M', 'R', 'M'};
  PutBe32(file, 4, 3000);
  PutBe16(file, 24, 1000);  // height
  PutBe16(file, 26, 1500);  // width
  file.resize(33);
  file[32] = 12;            // bits per sample
  EXPECT_EQ(Measure(RecogniseMrw, file).foundSize, 3000u + 8 + 1000u * 1500 * 12 / 8);
}

TEST(SimpleRecognisers, MinoltaRawWhoseProductExceeds32BitsIsNotWrappedSmall) {
  std::vector<std::uint8_t> file = {0x00, 'M', 'R', 'M'};
  PutBe32(file, 4, 100);
  PutBe16(file, 24, 0xFFFF);
  PutBe16(file, 26, 0xFFFF);
  file.resize(33);
  file[32] = 255;
  EXPECT_EQ(Measure(RecogniseMrw, file).foundSize, 0xFFFFFFFFu);
}

TEST(SimpleRecognisers, LengthAtFourAddsSlack) {
  std::vector<std::uint8_t> file = {'R', 'I', 'F', 'F'};
  PutLe32(file, 4, 5000);
  PutText(file, 8, "AVI ");
  EXPECT_EQ(Measure(RecogniseLengthAt4, file).foundSize, 5000u + 2048);
}

TEST(SimpleRecognisers, WaveNeedsItsFormTag) {
  std::vector<std::uint8_t> file = {'R', 'I', 'F', 'F'};
  PutLe32(file, 4, 1000);
  PutText(file, 8, "AVI ");
  EXPECT_EQ(Measure(RecogniseWave, file).accepted, 0);
}

// --- PNG -----------------------------------------------------------------------

std::vector<std::uint8_t> Png(std::uint8_t depth, std::uint8_t colour, const std::vector<std::string>& chunks) {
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
  EXPECT_EQ(m.foundSize, 33u + 3 * 52);
  EXPECT_EQ(m.skipFlag, 1);
}

TEST(PngRecogniser, ChunkWithoutLetterTypeEndsTheFileAtItsStart) {
  Measured m = Measure(RecognisePng, Png(8, 6, {"IDAT", "tEXt", std::string("\x00\x01\x02\x03", 4)}));
  EXPECT_EQ(m.foundSize, 33u + 2 * 52);
  EXPECT_EQ(m.skipFlag, 1);
}

TEST(PngRecogniser, RejectsImpossibleHeaders) {
  EXPECT_EQ(Measure(RecognisePng, Png(3, 2, {"IEND"})).accepted, 0);
  EXPECT_EQ(Measure(RecognisePng, Png(8, 5, {"IEND"})).accepted, 0);
}

// --- GIF -----------------------------------------------------------------------

std::vector<std::uint8_t> Gif(bool trailer) {
  std::vector<std::uint8_t> file = {'G', 'I', 'F', '8', '9', 'a', 4, 0, 4, 0, 0x80, 0, 0};
  file.resize(13 + 6, 0x11);                                  // global colour table of 2 entries
  for (std::uint8_t b : {0x21, 0xF9, 4, 1, 0, 0, 0, 0}) file.push_back(b);  // graphic control extension
  for (std::uint8_t b : {0x2C, 0, 0, 0, 0, 4, 0, 4, 0, 0}) file.push_back(b);  // image descriptor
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
  EXPECT_EQ(Measure(RecogniseGif, file).foundSize, file.size() - 1);
}

TEST(GifRecogniser, CutFileFollowedByZerosEndsWhereTheZerosBegin) {
  std::vector<std::uint8_t> file = Gif(false);
  RawImage image(4096);  // 2 MiB of zeros behind the file
  image.Place(kAt, file);
  image.Install();
  FILESIGNATURE record = MakeRecord("gif", 161, {0});
  EXPECT_EQ(RecogniseGif(kAt, record), 1);
  EXPECT_EQ(std::uint64_t{record.foundSize}, file.size());
}

// --- JPEG ----------------------------------------------------------------------

// SOI, APP0, a frame header of the given kind, SOS, entropy data, and EOI when asked.
std::vector<std::uint8_t> Jpeg(std::uint8_t frameMarker, std::size_t dataBytes, bool endMarker) {
  std::vector<std::uint8_t> file = {0xFF, 0xD8, 0xFF, 0xE0};
  PutBe16(file, 4, 16);
  PutText(file, 6, "JFIF");
  file.resize(2 + 2 + 16);
  std::size_t at = file.size();
  for (std::uint8_t b : {std::uint8_t{0xFF}, frameMarker}) file.push_back(b);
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
  if (!data.empty() && data.back() == 0xFF) data.back() = 0;
  file.insert(file.end(), data.begin(), data.end());
  if (endMarker) {
    file.push_back(0xFF);
    file.push_back(0xD9);
  }
  return file;
}

TEST(JpegRecogniser, EndsRightAfterTheEndMarkerFarBehindTheScan) {
  std::vector<std::uint8_t> file = Jpeg(0xC0, 100 * 1024, true);
  Measured m = Measure(RecogniseJpeg, file);
  EXPECT_EQ(m.accepted, 1);
  EXPECT_EQ(m.foundSize, file.size());
  EXPECT_EQ(m.skipFlag, 1);
}

TEST(JpegRecogniser, ProgressiveFrameIsRejected) {
  EXPECT_EQ(Measure(RecogniseJpeg, Jpeg(0xC2, 1000, true)).accepted, 0);
}

TEST(JpegRecogniser, WithoutEndMarkerTheEstimateIsTakenWithoutSkip) {
  std::vector<std::uint8_t> file = Jpeg(0xC0, 1000, false);
  Measured m = Measure(RecogniseJpeg, file, 2000, false);
  std::uint64_t scanSector = (file.size() - 1000) / 512;
  EXPECT_EQ(m.accepted, 1);
  EXPECT_EQ(m.foundSize, (scanSector + 640 * 480 * 3 / 2 / 512) * 512);
  EXPECT_EQ(m.skipFlag, 0);
}

TEST(JpegRecogniser, EndMarkerInTheLastSectorsOfTheSourceIsFound) {
  std::vector<std::uint8_t> file = Jpeg(0xC0, 3000, true);
  Measured m = Measure(RecogniseJpeg, file, 0);
  EXPECT_EQ(m.foundSize, file.size());
}

}  // namespace
