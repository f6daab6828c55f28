// MP3 frames, MPEG packs, media atoms and compound documents on built streams:
// frame counts at the acceptance limit, tags and wave wrappers, the claimed
// sectors, and chains that would run on forever.
#include <gtest/gtest.h>

#include "engine/carving/recognisers/claimed_sectors.h"
#include "engine/carving/recognisers/mp3_frame.h"
#include "engine/session/session.h"
#include "engine/session/source_open.h"
#include "tests/engine/carving/raw_image.h"
#include "tests/support/tools.h"

namespace {

constexpr std::uint32_t kMpeg1Layer3At128 = 0xFFFB9000;  // 44100 Hz, no padding: 417-byte frames

std::vector<std::uint8_t> Frames(std::size_t count, std::uint32_t header = kMpeg1Layer3At128, std::size_t length = 417) {
  std::vector<std::uint8_t> stream;
  for (std::size_t i = 0; i < count; ++i) {
    std::size_t at = stream.size();
    PutBe32(stream, at, header);
    stream.resize(at + length, 0x21);
  }
  return stream;
}

std::vector<std::uint8_t> Id3Tag(std::size_t total) {
  std::vector<std::uint8_t> tag = {'I', 'D', '3', 3, 0, 0};
  std::size_t size = total - 10;
  for (int shift : {21, 14, 7, 0}) tag.push_back(static_cast<std::uint8_t>(size >> shift & 0x7F));
  tag.resize(total, 0);
  return tag;
}

std::vector<std::uint8_t> Join(std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(Mp3Recogniser, FortyFramesMakeAStreamThirtyNineDoNot) {
  Measured forty = Measure(RecogniseMp3, Frames(40));
  EXPECT_EQ(forty.accepted, 1);
  EXPECT_EQ(forty.foundSize, 16680u);
  EXPECT_EQ(forty.skipLength, 16680u);
  EXPECT_EQ(Measure(RecogniseMp3, Frames(39)).accepted, 0);
}

TEST(Mp3Recogniser, TagIsPartOfTheLength) {
  std::vector<std::uint8_t> tag = Id3Tag(2048);
  EXPECT_EQ(std::vector<std::uint8_t>(tag.begin() + 6, tag.begin() + 10), (std::vector<std::uint8_t>{0, 0, 0x0F, 0x76}));
  Measured m = Measure(RecogniseMp3, Join(tag, Frames(40)));
  EXPECT_EQ(m.accepted, 1);
  EXPECT_EQ(m.foundSize, 2048u + 16680);
}

TEST(Mp3Recogniser, BadTagsAreRejected) {
  std::vector<std::uint8_t> version2 = Join(Id3Tag(2048), Frames(40));
  version2[2] = '2';
  std::vector<std::uint8_t> bigSizeByte = Join(Id3Tag(2048), Frames(40));
  bigSizeByte[8] = 0x80;
  EXPECT_EQ(Measure(RecogniseMp3, version2).accepted, 0);
  EXPECT_EQ(Measure(RecogniseMp3, bigSizeByte).accepted, 0);
}

// Free format (bitrate index 0): the frame length is the distance to the next
// header of the stream, padded frames one byte longer.
TEST(Mp3Recogniser, FreeFormatFramesAreMeasuredByTheirDistance) {
  std::vector<std::uint8_t> stream = Join(Frames(20, 0xFFFB0000, 600), Frames(1, 0xFFFB0200, 601));
  stream = Join(stream, Frames(29, 0xFFFB0000, 600));
  Measured m = Measure(RecogniseMp3, stream);
  EXPECT_EQ(m.accepted, 1);
  EXPECT_EQ(m.foundSize, stream.size());
  std::vector<std::uint8_t> lone = Frames(1, 0xFFFB0000, 600);
  lone.resize(8000, 0x21);
  EXPECT_EQ(Measure(RecogniseMp3, lone).accepted, 0) << "no second header";
}

TEST(Mp3Recogniser, SeveralTagsInARow) {
  std::vector<std::uint8_t> file = Join(Join(Id3Tag(700), Id3Tag(1500)), Frames(40));
  Measured m = Measure(RecogniseMp3, file);
  EXPECT_EQ(m.accepted, 1);
  EXPECT_EQ(m.foundSize, file.size());
}

TEST(Mp3Frame, LengthsFollowVersionLayerAndPadding) {
  MP3FRAME frame;
  ASSERT_TRUE(ParseMp3Frame(0xFFF38000, frame));  // MPEG-2 Layer III, 64 kbit/s, 22050 Hz
  EXPECT_EQ(frame.length, 208u);
  ASSERT_TRUE(ParseMp3Frame(0xFFF38200, frame));  // padded
  EXPECT_EQ(frame.length, 209u);
  ASSERT_TRUE(ParseMp3Frame(0xFFFA9000, frame));  // protected: the CRC lies inside the frame
  EXPECT_EQ(frame.length, 417u);
  EXPECT_FALSE(ParseMp3Frame(0xFFFBF000, frame));  // bitrate index 15
  EXPECT_FALSE(ParseMp3Frame(0xFFFB9C00, frame));  // sampling index 3
  EXPECT_FALSE(ParseMp3Frame(0xFFEB9000, frame));  // reserved version
  EXPECT_FALSE(ParseMp3Frame(0xFFF99000, frame));  // reserved layer
}

std::vector<std::uint8_t> Mp3Wave(std::size_t chunkBeforeData) {
  std::vector<std::uint8_t> file = {'R', 'I', 'F', 'F'};
  PutText(file, 8, "WAVEfmt ");
  PutLe32(file, 16, 30);
  PutLe16(file, 20, 0x0055);
  file.resize(12 + 8 + 30);
  std::size_t at = file.size();
  PutText(file, at, "fact");
  PutLe32(file, at + 4, static_cast<std::uint32_t>(chunkBeforeData));
  file.resize(at + 8 + chunkBeforeData);
  at = file.size();
  PutText(file, at, "data");
  std::vector<std::uint8_t> frames = Frames(45);
  PutLe32(file, at + 4, static_cast<std::uint32_t>(frames.size()));
  file.resize(at + 8);
  std::size_t dataStart = file.size();
  file = Join(file, frames);
  PutLe32(file, 4, static_cast<std::uint32_t>(file.size() - 8));
  EXPECT_EQ(dataStart, 12u + 38 + 8 + chunkBeforeData + 8);
  return file;
}

TEST(Mp3Recogniser, WaveWithMpegDataIsAWaveFileOfItsRiffLength) {
  std::vector<std::uint8_t> file = Mp3Wave(600);
  Measured m = Measure(RecogniseWave, file);
  EXPECT_EQ(m.accepted, 1);
  EXPECT_EQ(m.foundSize, file.size());
  EXPECT_EQ(Measure(RecogniseMp3, file).accepted, 0);
}

TEST(Mp3Recogniser, StartAfterTagPaddingWithProtectedFramesAndTrailingTags) {
  std::vector<std::uint8_t> tag = Id3Tag(100);
  tag.resize(1500, 0);  // padding the tag's size does not count
  std::vector<std::uint8_t> frames = Frames(45, 0xFFFA9000);  // protected: a CRC follows each header
  std::vector<std::uint8_t> item;  // value length, flags, key and its NUL, value
  PutLe32(item, 0, 3);
  PutText(item, 8, std::string("Title\0abc", 9));
  std::vector<std::uint8_t> ape;
  PutText(ape, 0, "APETAGEX");
  PutLe32(ape, 8, 2000);
  PutLe32(ape, 12, 32 + 17);  // items and footer
  PutLe32(ape, 20, 0xA0000000);  // has a header, this is the header
  ape.resize(32, 0);
  ape = Join(ape, item);
  PutText(ape, 32 + 17, "APETAGEX");
  PutLe32(ape, 32 + 17 + 12, 32 + 17);
  PutLe32(ape, 32 + 17 + 20, 0x80000000);
  ape.resize(32 + 17 + 32, 0);
  std::vector<std::uint8_t> lyrics;
  PutText(lyrics, 0, "LYRICSBEGININDxxx");
  PutText(lyrics, lyrics.size(), "000017LYRICS200");
  std::vector<std::uint8_t> id3v1;
  PutText(id3v1, 0, "TAGsong");
  id3v1.resize(128, 0);
  std::vector<std::uint8_t> file = Join(Join(Join(Join(tag, frames), ape), lyrics), id3v1);
  Measured m = Measure(RecogniseMp3, file);
  EXPECT_EQ(m.accepted, 1);
  EXPECT_EQ(m.foundSize, file.size());
  std::vector<std::uint8_t> headerless = Join(frames, std::vector<std::uint8_t>(ape.begin() + 32, ape.end()));
  PutLe32(headerless, frames.size() + 17 + 20, 0);  // the footer alone, items walked up to it
  EXPECT_EQ(Measure(RecogniseMp3, headerless).foundSize, headerless.size());
}

TEST(Mp3Recogniser, SectorInsideAWalkedStreamIsRejected) {
  // 417 × 512 bytes: frame 512 starts exactly at sector 417 of the stream.
  std::vector<std::uint8_t> stream = Frames(600);
  RawImage image(kAt + 600);
  image.Place(kAt, stream);
  image.Install();
  CLAIMEDSECTORS claimed;
  EXPECT_TRUE(RecogniseAt(RecogniseMp3, kAt, &claimed).accepted);
  EXPECT_TRUE(claimed.mp3.contains(kAt + 417));
  EXPECT_FALSE(RecogniseAt(RecogniseMp3, kAt + 417, &claimed).accepted);
  ResetEngine();
}

// --- MPEG program streams --------------------------------------------------------

// MPEG-2 packs: a 14-byte pack header and one video packet filling the pack.
std::vector<std::uint8_t> ProgramStream(std::size_t packs, std::size_t packLength, bool endCode) {
  std::vector<std::uint8_t> stream;
  for (std::size_t i = 0; i < packs; ++i) {
    std::size_t at = stream.size();
    PutBe32(stream, at, 0x000001BA);
    stream.resize(at + 14, 0x44);
    stream[at + 13] = 0xF8;  // no stuffing
    PutBe32(stream, at + 14, 0x000001E0);
    PutBe16(stream, at + 18, static_cast<std::uint16_t>(packLength - 14 - 6));
    stream.resize(at + packLength, 0x33);
  }
  if (endCode) {
    std::size_t at = stream.size();
    PutBe32(stream, at, 0x000001B9);
  }
  return stream;
}

TEST(MpegRecogniser, PacksUpToTheEndCode) {
  std::vector<std::uint8_t> stream = ProgramStream(10, 2048, true);
  Measured m = Measure(RecogniseMpegProgram, stream);
  EXPECT_EQ(m.accepted, 1);
  EXPECT_EQ(m.foundSize, stream.size());
}

TEST(MpegRecogniser, PacksOfAnyLengthAndALoneOne) {
  std::vector<std::uint8_t> mixed = Join(ProgramStream(3, 2048, false), ProgramStream(4, 700, true));
  EXPECT_EQ(Measure(RecogniseMpegProgram, mixed).foundSize, mixed.size());
  EXPECT_EQ(Measure(RecogniseMpegProgram, ProgramStream(1, 2048, false)).accepted, 0) << "one pack is no stream";
}

// Without the end code, a pack cut off by the end of the source is left out.
TEST(MpegRecogniser, StreamCutByTheEndOfTheSourceEndsAtItsLastWholePack) {
  std::vector<std::uint8_t> stream = ProgramStream(10, 2048, false);
  stream.resize(9 * 2048 + 1024);
  Measured m = Measure(RecogniseMpegProgram, stream, 0);
  EXPECT_EQ(m.accepted, 1);
  EXPECT_EQ(m.foundSize, 9u * 2048);
}

TEST(MpegRecogniser, AlignedPacksAreClaimed) {
  RawImage image(kAt + 64);
  image.Place(kAt, ProgramStream(10, 2048, true));
  image.Install();
  CLAIMEDSECTORS claimed;
  EXPECT_TRUE(RecogniseAt(RecogniseMpegProgram, kAt, &claimed).accepted);
  EXPECT_FALSE(RecogniseAt(RecogniseMpegProgram, kAt + 4, &claimed).accepted);
  ResetEngine();
}

// --- atoms, compound documents, hostile chains -----------------------------------

TEST(AtomRecogniser, ChainReachingTheEndOfTheSourceStopsThere) {
  std::vector<std::uint8_t> file;
  for (std::size_t i = 0; i < 40; ++i) {  // one 512-byte atom per sector up to the source's last byte
    PutBe32(file, i * 512, 512);
    PutText(file, i * 512 + 4, i == 0 ? "moov" : i == 1 ? "mdat" : "free");
  }
  file.resize(40 * 512);
  RawImage image(kAt + 40);
  image.Place(kAt, file);
  image.Install();
  RecogniserResult result = RecogniseAt(RecogniseIsoMedia, kAt);
  EXPECT_TRUE(result.accepted);
  EXPECT_EQ(result.size, 40u * 512);
  ResetEngine();
}

TEST(AtomRecogniser, SixtyFourBitSizesAndBoxesLargerThanTheSource) {
  std::vector<std::uint8_t> file;
  PutBe32(file, 0, 24);
  PutText(file, 4, "ftypisom");
  PutBe32(file, 24, 1);  // the 64-bit size follows the type
  PutText(file, 28, "mdat");
  PutBe32(file, 32, 0);
  PutBe32(file, 36, 3000);
  file.resize(24 + 3000, 0x11);
  PutBe32(file, 3024, 16);
  PutText(file, 3028, "moov");
  file.resize(3040, 0);
  EXPECT_EQ(Measure(RecogniseIsoMedia, file).foundSize, file.size());
  PutBe32(file, 24, 0x7FFFFFFF);
  EXPECT_EQ(Measure(RecogniseIsoMedia, file).accepted, 0) << "only the type box is left";
}

TEST(AtomRecogniser, ExtensionFollowsTheBrand) {
  for (auto [brand, extension] : std::vector<std::pair<std::string, std::string>>{
           {"heic", "heic"}, {"avif", "avif"}, {"crx ", "cr3"}, {"M4A ", "m4a"}, {"qt  ", "mov"}, {"isom", ""}}) {
    std::vector<std::uint8_t> file;
    PutBe32(file, 0, 16);
    PutText(file, 4, "ftyp" + brand);
    PutBe32(file, 16, 100);
    PutText(file, 20, "mdat");
    file.resize(116, 0);
    EXPECT_EQ(Measure(RecogniseIsoMedia, file).extension, extension) << brand;
  }
}

// A version-3 compound document: header, the allocation table in sector 0,
// the directory in sector 1 (its root named name), and sectors more data sectors.
std::vector<std::uint8_t> Compound(const std::string& rootName, std::uint8_t rootType, std::size_t sectors) {
  std::vector<std::uint8_t> file = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  PutLe16(file, 0x1A, 3);
  PutLe16(file, 0x1C, 0xFFFE);
  PutLe16(file, 0x1E, 9);
  PutLe16(file, 0x20, 6);
  PutLe32(file, 0x2C, 1);
  PutLe32(file, 0x30, 1);
  PutLe32(file, 0x44, 0xFFFFFFFE);
  PutLe32(file, 0x4C, 0);
  for (std::size_t i = 1; i < 109; ++i) PutLe32(file, 0x4C + 4 * i, 0xFFFFFFFF);
  std::vector<std::uint32_t> table = {0xFFFFFFFD, 0xFFFFFFFE};
  for (std::size_t i = 0; i < sectors; ++i) table.push_back(i + 1 < sectors ? static_cast<std::uint32_t>(i + 3) : 0xFFFFFFFE);
  for (std::size_t i = 0; i < 128; ++i) PutLe32(file, 512 + 4 * i, i < table.size() ? table[i] : 0xFFFFFFFF);
  for (std::size_t i = 0; i < rootName.size(); ++i) PutLe16(file, 1024 + 2 * i, static_cast<std::uint8_t>(rootName[i]));
  file.resize(1024 + 0x42);
  file.push_back(rootType);
  file.resize(1536 + 512 * sectors, 0x2A);
  return file;
}

TEST(OleRecogniser, EndsAtTheLastSectorTheTableUsesWhateverTheRootIsCalled) {
  std::vector<std::uint8_t> file = Compound("R", 5, 3);
  std::vector<std::uint8_t> withFree = file;
  withFree.resize(withFree.size() + 4096, 0);  // free space behind the document is not its
  EXPECT_EQ(Measure(RecogniseOleCompound, withFree).foundSize, file.size());
  EXPECT_EQ(Measure(RecogniseOleCompound, Compound("Root Entry", 1, 3)).accepted, 0) << "no root storage";
}

TEST(OleRecogniser, DirectoryPastTheEndOfTheSourceIsRejected) {
  std::vector<std::uint8_t> file = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  PutLe32(file, 0x2C, 1);
  PutLe32(file, 0x30, 0xFFFFFFF0);
  file.resize(512);
  EXPECT_EQ(Measure(RecogniseOleCompound, file).accepted, 0);
}

// The document's own sector size counts, not the source's: a 512-byte-sector
// document on a disk of 4096-byte sectors is measured as on any other.
TEST(OleRecogniser, DocumentSectorsAreTheDocumentsOwnOnA4096ByteSectorSource) {
  std::vector<std::uint8_t> file = Compound("Root Entry", 5, 9);
  RawImage image(16, 4096);
  image.Place(2, file);
  image.Install();
  RecogniserResult result = RecogniseAt(RecogniseOleCompound, 2);
  EXPECT_TRUE(result.accepted);
  EXPECT_EQ(result.size, file.size());
  ResetEngine();
}

// Every recogniser on seeded noise behind its own first bytes: nothing may
// read outside its buffers (the sanitizers watch), hang, or measure past the
// end of the source where the recogniser walks the file.
TEST(HostileData, NoiseNeverHangsOrWalksPastTheSource) {
  const std::vector<std::pair<Recogniser, std::vector<std::uint8_t>>> starts = {
      {RecogniseJpeg, {0xFF, 0xD8, 0xFF, 0xE0}}, {RecognisePng, {0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0, 0, 13, 'I', 'H', 'D', 'R'}},
      {RecogniseGif, {'G', 'I', 'F', '8', '9', 'a'}}, {RecogniseMidi, {'M', 'T', 'h', 'd'}},
      {RecogniseMp3, {'I', 'D', '3'}}, {RecogniseMp3, {0xFF, 0xFB}}, {RecogniseWave, {'R', 'I', 'F', 'F'}},
      {RecogniseIsoMedia, {0, 0, 0, 8, 'f', 't', 'y', 'p'}}, {RecogniseMpegProgram, {0, 0, 1, 0xBA}},
      {RecogniseTiff, {'I', 'I', 42, 0, 8, 0, 0, 0}}, {RecogniseNef, {'M', 'M', 0, 42, 0, 0, 0, 8}},
      {RecogniseCr2, {'I', 'I', 42, 0, 16, 0, 0, 0, 'C', 'R', 2, 0}}, {RecogniseTiffLittleEndian, {'I', 'I', 42}},
      {RecogniseOleCompound, {0xD0, 0xCF, 0x11, 0xE0}}};
  bool walkers[] = {true, true, true, true, true, true, false, true, true, true, true, true, true, false};
  for (std::uint32_t seed = 1; seed <= 40; ++seed) {
    for (std::size_t i = 0; i < starts.size(); ++i) {
      std::vector<std::uint8_t> file = SeededBytes(8 * 512, seed * 97 + static_cast<std::uint32_t>(i));
      std::copy(starts[i].second.begin(), starts[i].second.end(), file.begin());
      Measured m = Measure(starts[i].first, file, 4);
      if (m.accepted && walkers[i]) {
        EXPECT_LE(m.foundSize, (8 + 1 + 4) * 512u) << "recogniser " << i << " seed " << seed;
      }
    }
  }
}

}  // namespace
