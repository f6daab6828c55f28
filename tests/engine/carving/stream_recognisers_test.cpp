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

TEST(Mp3Recogniser, BadTagsAndFreeFormatAreRejected) {
  std::vector<std::uint8_t> version2 = Join(Id3Tag(2048), Frames(40));
  version2[2] = '2';
  std::vector<std::uint8_t> bigSizeByte = Join(Id3Tag(2048), Frames(40));
  bigSizeByte[8] = 0x80;
  EXPECT_EQ(Measure(RecogniseMp3, version2).accepted, 0);
  EXPECT_EQ(Measure(RecogniseMp3, bigSizeByte).accepted, 0);
  EXPECT_EQ(Measure(RecogniseMp3, Frames(50, 0xFFFB0000)).accepted, 0);  // bitrate index 0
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

TEST(Mp3Recogniser, WaveWithMpegDataIsWalkedFromItsDataAndClaimed) {
  std::vector<std::uint8_t> file = Mp3Wave(4);
  Measured m = Measure(RecogniseWave, file);
  EXPECT_EQ(m.accepted, 1);
  EXPECT_EQ(m.foundSize, file.size());
  RawImage image(64);
  image.Place(kAt, file);
  image.Install();
  FILESIGNATURE record = MakeRecord("mp3", 62, {'R', 'I'});
  EXPECT_EQ(RecogniseMp3(kAt, record), 1);
  EXPECT_TRUE(ClaimedSectors().mp3.contains(kAt));
  EXPECT_EQ(RecogniseMp3(kAt, record), 0) << "a claimed start sector is rejected";
  ResetEngine();
}

TEST(Mp3Recogniser, WaveHeadersReachingPastTheFirstSectorAreRejected) {
  EXPECT_EQ(Measure(RecogniseWave, Mp3Wave(600)).accepted, 0);
}

TEST(Mp3Recogniser, SectorInsideAWalkedStreamIsRejected) {
  // 417 × 512 bytes: frame 512 starts exactly at sector 417 of the stream.
  std::vector<std::uint8_t> stream = Frames(600);
  RawImage image(kAt + 600);
  image.Place(kAt, stream);
  image.Install();
  FILESIGNATURE record = MakeRecord("mp3", 62, {'I', 'D'});
  EXPECT_EQ(RecogniseMp3(kAt, record), 1);
  EXPECT_TRUE(ClaimedSectors().mp3.contains(kAt + 417));
  EXPECT_EQ(RecogniseMp3(kAt + 417, record), 0);
  ResetEngine();
}

// --- MPEG program streams --------------------------------------------------------

std::vector<std::uint8_t> ProgramStream(std::size_t packs, std::size_t packLength, bool endCode) {
  std::vector<std::uint8_t> stream;
  for (std::size_t i = 0; i < packs; ++i) {
    std::size_t at = stream.size();
    PutBe32(stream, at, 0x000001BA);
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

TEST(MpegRecogniser, SecondPackTooFarAwayIsRejected) {
  EXPECT_EQ(Measure(RecogniseMpegProgram, ProgramStream(2, 64 * 512, false)).accepted, 0);
}

TEST(MpegRecogniser, AlignedPacksAreClaimed) {
  RawImage image(kAt + 64);
  image.Place(kAt, ProgramStream(10, 2048, true));
  image.Install();
  FILESIGNATURE record = MakeRecord("mpg", 18, {0, 0, 1, 0xBA});
  EXPECT_EQ(RecogniseMpegProgram(kAt, record), 1);
  EXPECT_EQ(RecogniseMpegProgram(kAt + 4, record), 0);
  ResetEngine();
}

// --- atoms, compound documents, hostile chains -----------------------------------

TEST(AtomRecogniser, ChainReachingTheEndOfTheSourceStopsThere) {
  std::vector<std::uint8_t> file;
  for (std::size_t i = 0; i < 40; ++i) {  // one 512-byte "free" atom per sector up to the source's last byte
    PutBe32(file, i * 512, 512);
    PutText(file, i * 512 + 4, "free");
  }
  file.resize(40 * 512);
  RawImage image(kAt + 40);
  image.Place(kAt, file);
  image.Install();
  FILESIGNATURE record = MakeRecord("mp4", 63, {0});
  EXPECT_EQ(RecogniseAtoms(kAt, record), 1);
  EXPECT_EQ(std::uint64_t{record.foundSize}, 40u * 512);
  ResetEngine();
}

TEST(AtomRecogniser, AtomLargerThanTheSourceIsNotCounted) {
  std::vector<std::uint8_t> file;
  PutBe32(file, 0, 24);
  PutText(file, 4, "ftypisom");
  PutBe32(file, 24, 0x7FFFFFFF);
  PutText(file, 28, "mdat");
  EXPECT_EQ(Measure(RecogniseAtoms, file).foundSize, 24u);
}

TEST(OleRecogniser, DirectoryWithoutRootIsRejected) {
  std::vector<std::uint8_t> file = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  PutLe32(file, 0x2C, 1);
  PutLe32(file, 0x30, 0);
  file.resize(1024);
  PutText(file, 512, "R\0x\0");
  EXPECT_EQ(Measure(RecogniseOleCompound, file).accepted, 0);
}

TEST(OleRecogniser, DirectoryPastTheEndOfTheSourceIsRejected) {
  std::vector<std::uint8_t> file = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  PutLe32(file, 0x2C, 1);
  PutLe32(file, 0x30, 0xFFFFFFF0);
  file.resize(512);
  EXPECT_EQ(Measure(RecogniseOleCompound, file).accepted, 0);
}

// Every recogniser on seeded noise behind its own first bytes: nothing may
// read outside its buffers (the sanitizers watch), hang, or measure past the
// end of the source where the recogniser walks the file.
TEST(HostileData, NoiseNeverHangsOrWalksPastTheSource) {
  const std::vector<std::pair<Recogniser, std::vector<std::uint8_t>>> starts = {
      {RecogniseJpeg, {0xFF, 0xD8, 0xFF, 0xE0}}, {RecognisePng, {0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0, 0, 13, 'I', 'H', 'D', 'R'}},
      {RecogniseGif, {'G', 'I', 'F', '8', '9', 'a'}}, {RecogniseMidi, {'M', 'T', 'h', 'd'}},
      {RecogniseMp3, {'I', 'D', '3'}}, {RecogniseMp3, {0xFF, 0xFB}}, {RecogniseWave, {'R', 'I', 'F', 'F'}},
      {RecogniseAtoms, {0, 0, 0, 8, 'f', 't', 'y', 'p'}}, {RecogniseMpegProgram, {0, 0, 1, 0xBA}},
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
