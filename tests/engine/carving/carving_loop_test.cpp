// The carving loop's rules, one table row per case: which group wins a sector,
// skips (inside a window and across its end), the MP3 lookup and its retry,
// alternate extensions, sizes cut at the end of the source, exact keys.
// Further tests cover stopping, read errors, progress and FAT volumes.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>

#include "engine/carving/carving_loop.h"
#include "engine/scan/extraction.h"
#include "engine/scan/item_copy.h"
#include "engine/session/session.h"
#include "engine/volume/item_tree.h"
#include "engine/session/source_open.h"
#include "engine/volume/wide_text.h"
#include "platform/faulty_source.h"
#include "platform/memory_source.h"
#include "tests/support/recording_host.h"
#include "tests/engine/carving/raw_image.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Found = std::map<std::string, std::uint64_t>;  // "category/ext/name" → size

// Follows the sibling links of the root's children and returns the first one named "Raw Data", or
// null when no search has added that folder yet.
NODE* RawDataFolder() {
  for (NODE* child = session.itemRoot->child; child != nullptr; child = child->next) {
    if (child->name == u"Raw Data") return child;
  }
  return nullptr;
}

// Flattens the three levels under Raw Data (category, then extension, then file) into keys like
// "Test/ab/5.ab" with each file's size. The map is empty when there is no Raw Data folder. Because
// it is a sorted map, comparing it with a case's expected map does not depend on the order of
// finds.
Found CarvedFiles() {
  Found found;
  NODE* raw = RawDataFolder();
  if (raw == nullptr) return found;
  for (NODE* category = raw->child; category; category = category->next) {
    for (NODE* extension = category->child; extension; extension = extension->next) {
      for (NODE* file = extension->child; file; file = file->next) {
        found[Utf16ToUtf8(category->name) + "/" + Utf16ToUtf8(extension->name) + "/" + Utf16ToUtf8(file->name)] =
            file->size;
      }
    }
  }
  return found;
}

// Installs image, selects list (in list order), runs the search and returns its result.
int Carve(const RawImage& image, const std::vector<FILESIGNATURE>& list) {
  // The image goes in first, then a fresh root and the selection. The search consumes the list:
  // the table test checks that it is empty afterwards.
  image.Install();
  session.itemRoot = CreateRootAndLost(NTFS_ROOT_ID);
  session.signatureList = list;
  return CarveSessionSignatures();
}

// For record types without a recogniser, userSize is the carved size, e.g. 1024 for kAb. When
// fewer bytes remain in the source, the size is cut: "find in the last sector" has only sector 49
// of 50 left, so 512.
FILESIGNATURE WithSizes(FILESIGNATURE record, std::uint32_t user) {
  record.userSize = user;
  return record;
}

// A MIDI file of exactly length bytes (at least 22): the recogniser measures it and steps over it.
Bytes Midi(std::size_t length) {
  // The header is "MThd", a 6 at offset 4, "MTrk" at 14 and the track length at 18, so the measure
  // is 22 plus the track length. Midi(100) stores 78 and measures 22 + 78 = 100 bytes. The rest is
  // filled with 0x40.
  Bytes file;
  PutText(file, 0, "MThd");
  PutBe32(file, 4, 6);
  PutText(file, 14, "MTrk");
  PutBe32(file, 18, static_cast<std::uint32_t>(length - 22));
  file.resize(length, 0x40);
  return file;
}

// A Minolta raw header whose fields measure it as length bytes.
Bytes Mrw(std::uint32_t length) {
  // The size field at offset 4 holds length minus 8. Mrw(200 * 512) stores 102392 and measures
  // 102400 bytes, which is 200 sectors. The header is padded to 33 bytes.
  Bytes file = {0x00, 'M', 'R', 'M'};
  PutBe32(file, 4, length - 8);
  file.resize(33, 0);
  return file;
}

// One row of the table. Each placed pair writes its bytes at that sector of a zeroed image of
// sectors sectors. selected is passed to the search in list order, and expected is the whole
// CarvedFiles() result.
struct LoopCase {
  const char* name;
  std::size_t sectors;
  std::vector<std::pair<std::uint64_t, Bytes>> placed;
  std::vector<FILESIGNATURE> selected;
  Found expected;
};

// Makes gtest print a case by its name rather than dumping its byte vectors.
void PrintTo(const LoopCase& c, std::ostream* out) { *out << c.name; }

class CarvingLoopTest : public ::testing::TestWithParam<LoopCase> {
 protected:
  // Clears the shared session so that no tree, list or source carries over into the next case.
  void TearDown() override { ResetEngine(); }
};

TEST_P(CarvingLoopTest, FindsExactlyTheExpectedFiles) {
  const LoopCase& c = GetParam();
  RawImage image(c.sectors);
  for (const auto& [sector, bytes] : c.placed) image.Place(sector, bytes);
  // A return of 1 means the search ran to the end of the source. The stop tests below show that 0
  // is returned when it is stopped.
  EXPECT_EQ(Carve(image, c.selected), 1);
  ASSERT_NE(RawDataFolder(), nullptr);
  EXPECT_EQ(RawDataFolder(), session.itemRoot->child) << "Raw Data is the root's first child";
  EXPECT_EQ(CarvedFiles(), c.expected);
  EXPECT_TRUE(session.signatureList.empty()) << "the selected list is freed";
}

// The records used across the table. Their keys are the bytes passed to MakeRecord, and the second
// argument, the record's type, is passed through as given.
const FILESIGNATURE kAb = WithSizes(MakeRecord("ab", 1000, {'A', 'B'}), 1024);
const FILESIGNATURE kAbc = WithSizes(MakeRecord("abc", 1000, {'A', 'B', 'C'}), 2048);
const FILESIGNATURE kMp3 = WithSizes(MakeRecord("mp3", 62, {'I', 'D'}), 1024);
const FILESIGNATURE kFfd8 = WithSizes(MakeRecord("ffd8", 1000, {0xFF, 0xD8}), 1024);
const FILESIGNATURE kFffb = WithSizes(MakeRecord("fffb", 1000, {0xFF, 0xFB}), 1024);
const FILESIGNATURE kPng = WithSizes(MakeRecord("png", 185, {0x89, 'P', 'N', 'G'}), 1024);
const FILESIGNATURE kMidi = WithSizes(MakeRecord("mid", 61, {'M', 'T', 'h', 'd'}), 1024);
const FILESIGNATURE kMrw = WithSizes(MakeRecord("mrw", 207, {0, 'M', 'R', 'M'}), 1024);

// Writes 45 frames of 417 bytes, each starting with the header word 0xFFFB9000 and padded with
// 0x21, for 18765 bytes in all. Placed at sector 480, the stream reaches into sector 516, so the
// AB at 500 lies inside it and is skipped, while the AB at 520 is found.
Bytes Mp3Stream() {
  Bytes stream;
  for (int i = 0; i < 45; ++i) {
    std::size_t at = stream.size();
    PutBe32(stream, at, 0xFFFB9000);
    stream.resize(at + 417, 0x21);
  }
  return stream;
}

INSTANTIATE_TEST_SUITE_P(
    Rules, CarvingLoopTest,
    ::testing::Values(
        LoopCase{"nothing selected", 200, {{5, {'A', 'B'}}}, {}, {}},
        LoopCase{"first group in the list wins", 64, {{5, {'A', 'B', 'C'}}}, {kAbc, kAb}, {{"Test/abc/5.abc", 2048}}},
        LoopCase{"first group in the list wins, other order", 64, {{5, {'A', 'B', 'C'}}}, {kAb, kAbc},
                 {{"Test/ab/5.ab", 1024}}},
        LoopCase{"type without recogniser: every sector, the next one too", 64, {{5, {'A', 'B'}}, {6, {'A', 'B'}}},
                 {kAb}, {{"Test/ab/5.ab", 1024}, {"Test/ab/6.ab", 1024}}},
        LoopCase{"a file starting inside a measured find is found too", 64,
                 {{10, Midi(1000)}, {11, Midi(100)}, {12, Midi(100)}}, {kMidi},
                 {{"Test/mid/10.mid", 1000}, {"Test/mid/11.mid", 100}, {"Test/mid/12.mid", 100}}},
        LoopCase{"skip of an MP3 stream across the end of a read window", 4200,
                 {{480, Mp3Stream()}, {500, {'A', 'B'}}, {520, {'A', 'B'}}}, {kMp3, kAb},
                 {{"Test/mp3/480.mp3", 45 * 417}, {"Test/ab/520.ab", 1024}}},
        LoopCase{"measured size cut at the end of the source", 300, {{200, Mrw(200 * 512)}},
                 {kMrw}, {{"Test/mrw/200.mrw", 100 * 512}}},
        LoopCase{"find in the last sector", 50, {{49, {'A', 'B'}}}, {kAb}, {{"Test/ab/49.ab", 512}}},
        LoopCase{"frame sync goes to MP3 first; its rejection ends the group", 64, {{5, {0xFF, 0xFB, 0x00, 0x00}}},
                 {kFffb, kMp3}, {}},
        LoopCase{"not MP3-like: the group is asked again with the sector's bytes", 64, {{5, {0xFF, 0xD8, 0xFF}}},
                 {kFfd8, kMp3}, {{"Test/ffd8/5.ffd8", 1024}}},
        LoopCase{"MP3 stream found by its frames", 64, {{5, Mp3Stream()}}, {kMp3}, {{"Test/mp3/5.mp3", 45 * 417}}},
        LoopCase{"same key: the first record of the list is the entry", 64, {{5, {'A', 'B'}}},
                 {WithSizes(MakeRecord("new", 1000, {'A', 'B'}), 1024), WithSizes(MakeRecord("old", 1000, {'A', 'B'}), 1024)},
                 {{"Test/new/5.new", 1024}}},
        LoopCase{"same key, type 0: the alternate's extension is carved", 64, {{5, {'A', 'B'}}},
                 {WithSizes(MakeRecord("new", 0, {'A', 'B'}), 1024), WithSizes(MakeRecord("old", 1000, {'A', 'B'}), 1024)},
                 {{"Test/old/5.old", 1024}}},
        LoopCase{"rejected by the recogniser: alternates at fixed size", 64, {{5, {0x89, 'P', 'N', 'G', 0, 0}}},
                 {kPng, WithSizes(MakeRecord("alt", 1000, {0x89, 'P', 'N', 'G'}), 4096)}, {{"Test/alt/5.alt", 1024}}},
        LoopCase{"keys are exact bytes: A1 0B is not 0A 1B", 64, {{5, {0xA1, 0x0B}}},
                 {WithSizes(MakeRecord("x", 1000, {0x0A, 0x1B}), 1024)}, {}},
        LoopCase{"key starting with zero bytes among zero sectors", 64, {{5, {0, 0, 1, 0xBA}}},
                 {WithSizes(MakeRecord("zb", 1000, {0, 0, 1, 0xBA}), 1024)}, {{"Test/zb/5.zb", 1024}}},
        LoopCase{"one-byte key in the last byte, found", 16, {{3, [] { Bytes b(512, 0); b[511] = 0x7E; return b; }()}},
                 {WithSizes(MakeRecord("tail", 1000, {0x7E}, 511), 1024)}, {{"Test/tail/3.tail", 1024}}},
        LoopCase{"pattern at an offset", 64, {{7, {0, 0, 0, 0, 0, 0, 0, 0, 'W', 'A', 'V', 'X'}}},
                 {WithSizes(MakeRecord("wx", 1000, {'W', 'A', 'V', 'X'}, 8), 1024)}, {{"Test/wx/7.wx", 1024}}}),
    [](const ::testing::TestParamInfo<LoopCase>& info) {
      // gtest accepts only letters, digits and underscores in parameter names, so every other
      // character of the case name becomes '_'.
      std::string name = info.param.name;
      for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      }
      return name;
    });

// A host that clears the run flag at the n-th progress report and keeps what it was sent.
class StoppingHost final : public EngineHost {
 public:
  explicit StoppingHost(int stopAt) : stopAt_(stopAt) {}
  // Every report is kept. The flag is cleared only at the stopAt_-th report, because the count is
  // compared with ==.
  void Progress(std::uint64_t done, std::uint64_t total) override {
    progress.emplace_back(done, total);
    if (static_cast<int>(progress.size()) == stopAt_) session.runFlag = 0;
  }
  std::vector<std::pair<std::uint64_t, std::uint64_t>> progress;

 private:
  int stopAt_;
};

class CarvingLoopRunTest : public ::testing::Test {
 protected:
  void TearDown() override {
    session.host = nullptr;
    ResetEngine();
  }
};

// Stopping at the second progress report keeps the AB at sector 10, which was already found. The
// search never reaches sector 5000, and the call returns 0.
TEST_F(CarvingLoopRunTest, StopKeepsWhatWasFoundAndReturnsZero) {
  RawImage image(6000);
  image.Place(10, {'A', 'B'});
  image.Place(5000, {'A', 'B'});
  StoppingHost host(2);
  session.host = &host;
  EXPECT_EQ(Carve(image, {kAb}), 0);
  EXPECT_EQ(CarvedFiles(), (Found{{"Test/ab/10.ab", 1024}}));
}

// A blank disk of any size: every read gives zeros.
class BlankDisk final : public platform::SourceDevice {
 public:
  explicit BlankDisk(std::uint64_t bytes) : bytes_(bytes) {}
  // The offset is ignored and every request is filled with zeros. It reports the full count as
  // read, with no error.
  platform::ReadResult ReadAt(std::uint64_t, void* buffer, std::size_t count) override {
    std::memset(buffer, 0, count);
    return {count, 0};
  }
  std::uint64_t SizeInBytes() const override { return bytes_; }
  std::uint32_t SectorSize() const override { return 512; }
  bool IsBlockDevice() const override { return false; }

 private:
  std::uint64_t bytes_;
};

// 5,000,000,000 sectors is more than 2^32 (4,294,967,296), so a 32-bit total would wrap. The first
// report must carry the exact total, and later reports must keep growing.
TEST_F(CarvingLoopRunTest, ProgressCarriesSixtyFourBitSectorCounts) {
  RawImage image(100);
  image.Install();
  EngineSession::UseWholeDisk(std::make_unique<BlankDisk>(5'000'000'000ULL * 512));  // beyond 2^32 sectors
  session.itemRoot = CreateRootAndLost(NTFS_ROOT_ID);
  session.signatureList = {kAb};
  StoppingHost host(3);
  session.host = &host;
  EXPECT_EQ(CarveSessionSignatures(), 0);
  ASSERT_EQ(host.progress.size(), 3u);
  EXPECT_EQ(host.progress[0], (std::pair<std::uint64_t, std::uint64_t>{0, 5'000'000'000ULL}));
  EXPECT_GT(host.progress[2].first, host.progress[1].first);
}

// A video longer than 4 GiB: its 64-bit box size becomes the carved item's size whole.
class SparseMovie final : public platform::SourceDevice {
 public:
  static constexpr std::uint64_t kMediaBytes = 5'000'000'000ULL;
  // Every read is zero-filled, then overlaid with the part of a 40-byte head that falls inside it.
  // The head is a 24-byte "ftyp" box, then an "mdat" box whose size field 1 means a 64-bit size
  // follows at offset 32. That size is kMediaBytes, so the media measures 24 + 5,000,000,000
  // bytes.
  platform::ReadResult ReadAt(std::uint64_t offset, void* buffer, std::size_t count) override {
    std::memset(buffer, 0, count);
    Bytes head(40, 0);
    PutBe32(head, 0, 24);
    PutText(head, 4, "ftypisom");
    PutBe32(head, 24, 1);
    PutText(head, 28, "mdat");
    PutBe32(head, 32, static_cast<std::uint32_t>(kMediaBytes >> 32));
    PutBe32(head, 36, static_cast<std::uint32_t>(kMediaBytes));
    // Copies only the bytes that overlap the head (offset + i < 40). Reads beyond the head stay
    // all zeros.
    for (std::size_t i = 0; i < count && offset + i < head.size(); ++i) static_cast<std::uint8_t*>(buffer)[i] = head[offset + i];
    return {count, 0};
  }
  // 512 bytes beyond the measured end, so the measure is not cut at the end of the source.
  std::uint64_t SizeInBytes() const override { return 24 + kMediaBytes + 512; }
  std::uint32_t SectorSize() const override { return 512; }
  bool IsBlockDevice() const override { return false; }
};

class CountingSink final : public ItemSink {
 public:
  // Counts bytes from both Put and PutZeros without keeping them, so a 5 GB copy needs no memory
  // for its data.
  void Put(ByteSpan bytes) override { this->bytes += bytes.size(); }
  void PutZeros(std::uint64_t count) override { bytes += count; }
  std::uint64_t bytes = 0;
};

TEST_F(CarvingLoopRunTest, MeasuredSizeAboveFourGibibytesIsKeptWhole) {
  RawImage image(1);
  image.Install();
  EngineSession::UseWholeDisk(std::make_unique<SparseMovie>());
  // The run flag is set here because the source is replaced after Install.
  session.runFlag = 1;
  session.itemRoot = CreateRootAndLost(NTFS_ROOT_ID);
  session.signatureList = {WithSizes(MakeRecord("mp4", 63, {'f', 't', 'y', 'p'}, 4), 1024)};
  StoppingHost host(3);  // the whole disk need not be searched: the find is in the first window
  session.host = &host;
  CarveSessionSignatures();
  EXPECT_EQ(CarvedFiles()["Test/mp4/0.mp4"], 24 + SparseMovie::kMediaBytes);
  // and the save copies every byte of it, not the measure cut to 32 bits
  const NODE* movie = RawDataFolder()->child->child->child;
  CountingSink sink;
  ITEMCOPY copy = CopyItemData(*session.volume, *movie, sink, SavableSize(*session.volume, *movie));
  EXPECT_EQ(copy.bytes, 24 + SparseMovie::kMediaBytes);
  EXPECT_EQ(sink.bytes, copy.bytes);
  // Clean() requires that no byte of the copy went unread.
  EXPECT_TRUE(copy.unread.Clean());
}

// The geometry claims 5,000,000,000 sectors, but the device holds 100. The search still returns 1,
// which shows that it ends at the real end of the source. The Mrw at 90 measures 200 sectors, but
// only 10 remain, so 10 * 512.
TEST_F(CarvingLoopRunTest, VolumeClaimingMoreSectorsThanTheSourceHoldsEndsAtTheSourceEnd) {
  RawImage image(100);
  image.Place(10, {'A', 'B'});
  image.Place(90, Mrw(200 * 512));  // measured far past the source's end
  image.Install();
  VOLUMEGEOMETRY claim = session.volume->Geometry();
  claim.totalSectors = 5'000'000'000ULL;  // a damaged boot sector's claim
  EngineSession::UseGeometry(claim);
  session.itemRoot = CreateRootAndLost(NTFS_ROOT_ID);
  session.signatureList = {kAb, kMrw};
  EXPECT_EQ(CarveSessionSignatures(), 1);
  EXPECT_EQ(CarvedFiles(), (Found{{"Test/ab/10.ab", 1024}, {"Test/mrw/90.mrw", 10 * 512}}));
}

// A sector that cannot be read is passed over: the finds after it are made,
// also those whose measure reads next to it, and the operation knows what it
// could not read.
TEST_F(CarvingLoopRunTest, UnreadableSectorIsPassedOverAndTheSearchGoesOn) {
  RawImage image(6000);
  image.Place(10, {'A', 'B'});
  image.Place(3001, {'A', 'B'});  // in the same read window as the bad sectors, right behind them
  image.Place(3100, Midi(3000));  // its walk reads over the bad sectors' neighbours
  image.Place(5000, {'A', 'B'});
  image.Install();
  // The failed reads are sector 3000 (512 bytes) and sectors 3098 and 3099 (1024 bytes). That is 3
  // sectors, or 1536 bytes, as the last check expects.
  EngineSession::FailReads({{3000 * 512, 512}, {3098 * 512, 1024}});
  session.itemRoot = CreateRootAndLost(NTFS_ROOT_ID);
  // Calls CarveSignatures with an explicit job and list, so that the operation's record of unread
  // ranges can be inspected afterwards.
  OPERATION operation = SessionOperation();
  SCANJOB job(*session.volume, operation, session.itemRoot);
  EXPECT_EQ(CarveSignatures(job, {kAb, kMidi}), 1);
  EXPECT_EQ(CarvedFiles(), (Found{{"Test/ab/10.ab", 1024},
                                  {"Test/ab/3001.ab", 1024},
                                  {"Test/mid/3100.mid", 3000},
                                  {"Test/ab/5000.ab", 1024}}));
  // Two ranges are expected, one for each failed span, and the first begins at the lower offset,
  // sector 3000.
  ASSERT_EQ(operation.Unread().Ranges().size(), 2u);
  EXPECT_EQ(operation.Unread().Ranges()[0].offset, 3000u * 512);
  EXPECT_EQ(operation.Unread().UnreadBytes(), 3u * 512);
}

// Clears the run flag when a read touches the given sector for the n-th time.
class StoppingSource final : public platform::SourceDevice {
 public:
  StoppingSource(std::unique_ptr<platform::SourceDevice> inner, std::uint64_t sector, int touch)
      : inner_(std::move(inner)), sector_(sector), touch_(touch) {}
  platform::ReadResult ReadAt(std::uint64_t offset, void* buffer, std::size_t count) override {
    // A read counts only when its range covers the first byte of sector_. Because of
    // short-circuiting, touch_ is decremented only for such reads, so the flag is cleared on
    // exactly the touch-th covering read. The read is then always passed on to the inner source.
    if (offset <= sector_ * 512 && sector_ * 512 < offset + count && --touch_ == 0) session.runFlag = 0;
    return inner_->ReadAt(offset, buffer, count);
  }
  std::uint64_t SizeInBytes() const override { return inner_->SizeInBytes(); }
  std::uint32_t SectorSize() const override { return 512; }
  bool IsBlockDevice() const override { return false; }

 private:
  std::unique_ptr<platform::SourceDevice> inner_;
  std::uint64_t sector_;
  int touch_;
};

// A JPEG whose end marker lies far behind its scan, so the recogniser reads many windows.
Bytes LongJpeg() {
  // The file is 25 header bytes, 150 * 512 bytes of 0x5A, then FF D9, for 76827 bytes. That spans
  // sectors 5 to 155 when placed at sector 5.
  Bytes file = {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x0B, 0x08, 0x01, 0xE0, 0x02, 0x80, 0x01, 0x01, 0x11, 0x00,
                0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x3F, 0x00};
  file.resize(file.size() + 150 * 512, 0x5A);
  file.push_back(0xFF);
  file.push_back(0xD9);
  return file;
}

// A JPEG cut short (its end marker lost) runs on to the next JPEG's end marker;
// the PNG and the JPEG that start inside that overlong find are still found.
TEST_F(CarvingLoopRunTest, FilesStartingInsideAnOverlongFindAreFound) {
  Bytes cut = LongJpeg();
  // Dropping the last two bytes removes the end marker, so the measure of the JPEG at 5 runs on to
  // the end marker of the JPEG at 300.
  cut.resize(cut.size() - 2);
  Bytes png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 0, 0, 8, 0, 0, 0, 8, 8, 2, 0, 0, 0};
  // The PNG ends with a zero-length IEND chunk, followed by four zero bytes.
  PutBe32(png, 33, 0);
  PutText(png, 37, "IEND");
  png.resize(png.size() + 4, 0);
  RawImage image(600);
  image.Place(5, cut);
  image.Place(200, png);
  image.Place(300, LongJpeg());
  EXPECT_EQ(Carve(image, {kPng, WithSizes(MakeRecord("jpg", 167, {0xFF, 0xD8, 0xFF}), 1024)}), 1);
  Found found = CarvedFiles();
  EXPECT_TRUE(found.contains("Test/png/200.png"));
  // The JPEG at 300 keeps its own measure of 76827 bytes, not the longer span of the cut file.
  EXPECT_EQ(found["Test/jpg/300.jpg"], LongJpeg().size());
}

TEST_F(CarvingLoopRunTest, StopDuringAMeasureDropsTheFind) {
  RawImage image(400);
  image.Place(5, LongJpeg());
  image.Place(200, {'A', 'B'});  // the next file
  image.Install();
  auto memory = std::make_unique<platform::MemorySource>(image.bytes(), 512);
  // Sector 120 lies inside the JPEG at 5 (sectors 5 to 155), so the stop happens while that find
  // is being measured.
  EngineSession::UseWholeDisk(std::make_unique<StoppingSource>(std::move(memory), 120, 2));  // the window read, then the walk's
  session.runFlag = 1;
  session.itemRoot = CreateRootAndLost(NTFS_ROOT_ID);
  session.signatureList = {kAb, WithSizes(MakeRecord("jpg", 167, {0xFF, 0xD8, 0xFF}), 1024)};
  EXPECT_EQ(CarveSessionSignatures(), 0);
  // The JPEG being measured is dropped, and the AB at 200 is never reached.
  EXPECT_EQ(CarvedFiles(), Found{});
}

TEST_F(CarvingLoopRunTest, FatVolumeKeepsTheSectorInTheIdAndMarksTheOrigin) {
  RawImage image(64);
  image.Place(7, {'A', 'B'});
  image.Install();
  VOLUMEGEOMETRY fat32 = session.volume->Geometry();
  // The geometry is switched to FAT32 before the root is created with id 2.
  fat32.fileSystemKind = FS_FAT32;
  fat32.fatKind = 2;
  EngineSession::UseGeometry(fat32);
  session.itemRoot = CreateRootAndLost(2);
  session.signatureList = {kAb};
  EXPECT_EQ(CarveSessionSignatures(), 1);
  NODE* raw = RawDataFolder();
  ASSERT_NE(raw, nullptr);
  // The FAT case expects Raw Data under parent 1 and a file whose id is the start sector, 7. It
  // has no location list, a volume origin and no flags. The next test shows that a search under
  // NTFS_ROOT_ID keeps the sector in locations->firstSector instead, with a raw origin.
  EXPECT_EQ(raw->parentId, 1u);
  EXPECT_EQ(raw->flags, NODE_FOLDER | NODE_LIVE);
  NODE* file = raw->child->child->child;
  EXPECT_EQ(file->id, 7u);
  EXPECT_EQ(file->locations, nullptr);
  EXPECT_EQ(file->carvedOrigin, ORIGIN_CARVED_VOLUME);
  EXPECT_EQ(file->flags, 0);
}

TEST_F(CarvingLoopRunTest, SecondSearchFindsTheSameStreamAgain) {
  RawImage image(64);
  image.Place(5, Mp3Stream());
  // Each pass calls Carve, which installs the image again and builds a fresh root and list. The
  // second pass must find the same stream, with the same size and start sector.
  for (int pass = 0; pass < 2; ++pass) {
    EXPECT_EQ(Carve(image, {kMp3}), 1);
    EXPECT_EQ(CarvedFiles(), (Found{{"Test/mp3/5.mp3", 45 * 417}})) << "pass " << pass;
    NODE* file = RawDataFolder()->child->child->child;
    ASSERT_NE(file->locations, nullptr);
    EXPECT_EQ(file->locations->firstSector, 5u);
    EXPECT_EQ(file->carvedOrigin, ORIGIN_CARVED_RAW);
  }
}

}  // namespace
