// The carving loop's rules, one table row per case: which group wins a sector,
// skips (inside a window and across its end), the MP3 lookup and its retry,
// alternate extensions, sizes cut at the end of the source, exact keys.
// Further tests cover stopping, read errors, progress and FAT volumes.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>

#include "engine/carving/carving_loop.h"
#include "engine/session/session.h"
#include "engine/volume/item_tree.h"
#include "engine/session/source_open.h"
#include "engine/volume/wide_text.h"
#include "engine/volume/window_messages.h"
#include "platform/faulty_source.h"
#include "platform/memory_source.h"
#include "tests/support/recording_host.h"
#include "tests/engine/carving/raw_image.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Found = std::map<std::string, std::uint64_t>;  // "category/ext/name" → size

NODE* RawDataFolder() {
  for (NODE* child = session.itemRoot->child; child != nullptr; child = child->next) {
    if (child->name == u"Raw Data") return child;
  }
  return nullptr;
}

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
  image.Install();
  session.itemRoot = CreateRootAndLost(NTFS_ROOT_ID);
  session.signatureList = list;
  return CarveSessionSignatures();
}

FILESIGNATURE WithSizes(FILESIGNATURE record, std::uint32_t user, std::uint32_t found = 0, std::uint32_t skip = 0) {
  record.userSize = user;
  record.foundSize = found;
  record.skipLength = skip;
  record.skipFlag = skip != 0 ? 1 : 0;
  return record;
}

struct LoopCase {
  const char* name;
  std::size_t sectors;
  std::vector<std::pair<std::uint64_t, Bytes>> placed;
  std::vector<FILESIGNATURE> selected;
  Found expected;
};

void PrintTo(const LoopCase& c, std::ostream* out) { *out << c.name; }

class CarvingLoopTest : public ::testing::TestWithParam<LoopCase> {
 protected:
  void TearDown() override { ResetEngine(); }
};

TEST_P(CarvingLoopTest, FindsExactlyTheExpectedFiles) {
  const LoopCase& c = GetParam();
  RawImage image(c.sectors);
  for (const auto& [sector, bytes] : c.placed) image.Place(sector, bytes);
  EXPECT_EQ(Carve(image, c.selected), 1);
  ASSERT_NE(RawDataFolder(), nullptr);
  EXPECT_EQ(RawDataFolder(), session.itemRoot->child) << "Raw Data is the root's first child";
  EXPECT_EQ(CarvedFiles(), c.expected);
  EXPECT_TRUE(session.signatureList.empty()) << "the selected list is freed";
}

const FILESIGNATURE kAb = WithSizes(MakeRecord("ab", 1000, {'A', 'B'}), 1024);
const FILESIGNATURE kAbc = WithSizes(MakeRecord("abc", 1000, {'A', 'B', 'C'}), 2048);
const FILESIGNATURE kMp3 = WithSizes(MakeRecord("mp3", 62, {'I', 'D'}), 1024);
const FILESIGNATURE kFfd8 = WithSizes(MakeRecord("ffd8", 1000, {0xFF, 0xD8}), 1024);
const FILESIGNATURE kFffb = WithSizes(MakeRecord("fffb", 1000, {0xFF, 0xFB}), 1024);
const FILESIGNATURE kPng = WithSizes(MakeRecord("png", 185, {0x89, 'P', 'N', 'G'}), 1024);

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
        LoopCase{"skip of 1000 bytes steps two sectors", 64, {{10, {'Z', 'Z'}}, {11, {'Z', 'Z'}}, {12, {'Z', 'Z'}}},
                 {WithSizes(MakeRecord("zz", 1000, {'Z', 'Z'}), 1024, 0, 1000)},
                 {{"Test/zz/10.zz", 1024}, {"Test/zz/12.zz", 1024}}},
        LoopCase{"skip across the end of a read window", 4200,
                 {{2010, {'Z', 'Z'}}, {2015, {'Z', 'Z'}}, {2020, {'Z', 'Z'}}, {4000, {'Z', 'Z'}}},
                 {WithSizes(MakeRecord("zz", 1000, {'Z', 'Z'}), 1024, 0, 10 * 512)},
                 {{"Test/zz/2010.zz", 1024}, {"Test/zz/2020.zz", 1024}, {"Test/zz/4000.zz", 1024}}},
        LoopCase{"measured size cut at the end of the source", 300, {{200, {'Z', 'Z'}}},
                 {WithSizes(MakeRecord("zz", 1000, {'Z', 'Z'}), 1024, 200 * 512)}, {{"Test/zz/200.zz", 100 * 512}}},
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
      std::string name = info.param.name;
      for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      }
      return name;
    });

// A host that clears the run flag at the n-th progress message and keeps what it was sent.
class StoppingHost final : public platform::EngineHost {
 public:
  explicit StoppingHost(int stopAt) : stopAt_(stopAt) {}
  void Notify(std::uint32_t message, std::uint64_t done, std::uint64_t total) override {
    if (message != WM_PROGRESS) return;
    progress.emplace_back(done, total);
    if (static_cast<int>(progress.size()) == stopAt_) session.runFlag = 0;
  }
  void ShowMessage(const std::string&, const std::string&, platform::MessageIcon) override {}
  std::optional<std::u16string> AskNewName(const std::u16string&) override { return std::nullopt; }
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

TEST_F(CarvingLoopRunTest, VolumeClaimingMoreSectorsThanTheSourceHoldsEndsAtTheSourceEnd) {
  RawImage image(100);
  image.Place(10, {'A', 'B'});
  image.Install();
  VOLUMEGEOMETRY claim = session.volume->Geometry();
  claim.totalSectors = 5'000'000'000ULL;  // a damaged boot sector's claim
  EngineSession::UseGeometry(claim);
  session.itemRoot = CreateRootAndLost(NTFS_ROOT_ID);
  session.signatureList = {kAb};
  EXPECT_EQ(CarveSessionSignatures(), 1);
  EXPECT_EQ(CarvedFiles(), (Found{{"Test/ab/10.ab", 1024}}));
}

// A sector that cannot be read is passed over: the finds after it are made,
// and the operation knows what it could not read.
TEST_F(CarvingLoopRunTest, UnreadableSectorIsPassedOverAndTheSearchGoesOn) {
  RawImage image(6000);
  image.Place(10, {'A', 'B'});
  image.Place(5000, {'A', 'B'});
  image.Install();
  EngineSession::FailReads({{3000 * 512, 512}});
  session.itemRoot = CreateRootAndLost(NTFS_ROOT_ID);
  OPERATION operation = SessionOperation();
  SCANJOB job(*session.volume, operation, session.itemRoot);
  EXPECT_EQ(CarveSignatures(job, {kAb}), 1);
  EXPECT_EQ(CarvedFiles(), (Found{{"Test/ab/10.ab", 1024}, {"Test/ab/5000.ab", 1024}}));
  ASSERT_EQ(operation.Unread().Ranges().size(), 1u);
  EXPECT_EQ(operation.Unread().Ranges()[0].offset, 3000u * 512);
  EXPECT_EQ(operation.Unread().UnreadBytes(), 512u);
}

TEST_F(CarvingLoopRunTest, FatVolumeKeepsTheSectorInTheIdAndMarksTheOrigin) {
  RawImage image(64);
  image.Place(7, {'A', 'B'});
  image.Install();
  VOLUMEGEOMETRY fat32 = session.volume->Geometry();
  fat32.fileSystemKind = FS_FAT32;
  fat32.fatKind = 2;
  EngineSession::UseGeometry(fat32);
  session.itemRoot = CreateRootAndLost(2);
  session.signatureList = {kAb};
  EXPECT_EQ(CarveSessionSignatures(), 1);
  NODE* raw = RawDataFolder();
  ASSERT_NE(raw, nullptr);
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
