// The rescue over a source whose chosen bytes cannot be read (the
// fault-injecting source): every readable sector ends up in the image, every
// other one is marked bad in the map and reads as zeros; stopping in the
// middle of any pass and going on gives the same image and map as one run,
// without reading again what was rescued (but for the few stretches that
// show the source is the same); the map on disk never claims more
// than the image holds; and an earlier rescue is only resumed from a map that
// fits it.
#include "engine/imaging/rescue_image.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "engine/imaging/map_file.h"
#include "engine/imaging/map_format.h"
#include "platform/faulty_source.h"
#include "platform/image_file.h"
#include "platform/memory_source.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tools.h"

namespace {

constexpr std::uint64_t kSector = 512;
// Not a whole number of sectors: the last sector is short.
constexpr std::uint64_t kSourceBytes = (8 << 20) + 1000;
constexpr std::uint64_t kImageBytes = kSourceBytes + 3000;

// Scattered bad bytes: the first and the last sector, a few bytes inside one
// sector, single sectors, neighbours, ranges across 64 KiB and 1 MiB
// boundaries, and one area of 1.5 MiB that the skipping passes must cross.
const std::vector<platform::ByteRange> kBad = {
    {0, 1},
    {1000, 10},
    {70000, 512},
    {(1 << 20) - 700, 1400},
    {(2 << 20) + 4096, 300 * 1024},
    {3 << 20, 512},
    {(3 << 20) + 1024, 512},
    {(4 << 20) + 100, (3 << 20) / 2},
    {kSourceBytes - 1, 1},
};

// Reads of a source, as they were asked for.
class ReadLog final : public platform::SourceDevice {
 public:
  explicit ReadLog(platform::SourceDevice& inner) : inner_(inner) {}
  platform::ReadResult ReadAt(std::uint64_t offset, void* buffer, std::size_t count) override {
    reads.push_back({offset, count});
    return inner_.ReadAt(offset, buffer, count);
  }
  std::uint64_t SizeInBytes() const override { return inner_.SizeInBytes(); }
  std::uint32_t SectorSize() const override { return inner_.SectorSize(); }
  bool IsBlockDevice() const override { return false; }
  std::vector<BYTEEXTENT> reads;

 private:
  platform::SourceDevice& inner_;
};

// Pseudo-random bytes, none of them zero, so every zero in an image is a
// byte that was not read. Made a word at a time: megabytes in no time even
// under the sanitizers.
std::vector<std::uint8_t> NoZeroBytes(std::size_t count, std::uint64_t seed) {
  std::vector<std::uint8_t> bytes(count);
  for (std::size_t i = 0; i < count; i += 8) {
    seed ^= seed << 13;
    seed ^= seed >> 7;
    seed ^= seed << 17;
    std::uint64_t word = seed | 0x0101010101010101ULL;
    std::memcpy(bytes.data() + i, &word, std::min<std::size_t>(8, count - i));
  }
  return bytes;
}

bool SectorIsBad(std::uint64_t sector, std::uint64_t sectorSize, const std::vector<platform::ByteRange>& bad) {
  std::uint64_t start = sector * sectorSize;
  return std::any_of(bad.begin(), bad.end(), [&](const platform::ByteRange& r) {
    return r.offset < start + sectorSize && start < r.offset + r.length;
  });
}

// The map file without its comments.
std::string MapLines(const std::string& path) {
  std::vector<std::uint8_t> bytes = ReadWholeFile(path);
  std::string text(bytes.begin(), bytes.end()), lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line[0] != '#') lines += line + "\n";
    start = end == std::string::npos ? text.size() : end + 1;
  }
  return lines;
}

class RescueImageTest : public ::testing::Test {
 protected:
  platform::FaultySource Source(const std::vector<platform::ByteRange>& bad = kBad, std::uint32_t sectorSize = 512) {
    return platform::FaultySource(std::make_unique<platform::MemorySource>(bytes, sectorSize), bad);
  }
  RESCUEREQUEST Request(const std::string& path, bool resume = false, int retries = 0) const {
    RESCUEREQUEST request;
    request.imagePath = path;
    request.sourceBytes = bytes.size();
    request.imageBytes = kImageBytes;
    request.resume = resume;
    request.retries = retries;
    return request;
  }
  // The image holds the source where its sectors are good and zeros elsewhere.
  void ExpectImage(const std::string& path, std::uint64_t sectorSize, const std::vector<platform::ByteRange>& bad) {
    std::vector<std::uint8_t> expected = bytes;
    expected.resize(kImageBytes, 0);
    for (std::uint64_t sector = 0; sector * sectorSize < bytes.size(); ++sector) {
      if (!SectorIsBad(sector, sectorSize, bad)) continue;
      std::uint64_t start = sector * sectorSize, end = std::min(start + sectorSize, bytes.size());
      std::fill(expected.begin() + static_cast<std::ptrdiff_t>(start),
                expected.begin() + static_cast<std::ptrdiff_t>(end), 0);
    }
    std::vector<std::uint8_t> image = ReadWholeFile(path);
    ASSERT_EQ(image.size(), expected.size());
    auto differ = std::mismatch(image.begin(), image.end(), expected.begin());
    EXPECT_TRUE(differ.first == image.end()) << "the image differs at byte " << (differ.first - image.begin());
  }
  // The map holds exactly the bad sectors as bad and all else as finished.
  void ExpectMap(const std::string& path, std::uint64_t sectorSize, const std::vector<platform::ByteRange>& bad) {
    MAPLOAD loaded = LoadRescueMap(path);
    ASSERT_TRUE(loaded.map) << loaded.error << loaded.problem;
    EXPECT_EQ(loaded.map->phase, RescuePhase::Finished);
    for (std::uint64_t sector = 0; sector * sectorSize < bytes.size(); ++sector) {
      BlockStatus expected = SectorIsBad(sector, sectorSize, bad) ? BlockStatus::Bad : BlockStatus::Finished;
      ASSERT_EQ(loaded.map->StatusAt(sector * sectorSize), expected) << "sector " << sector;
    }
  }

  TempDir dir;
  std::string image = (dir / "out.qvi").string();
  std::vector<std::uint8_t> bytes = NoZeroBytes(kSourceBytes, 21);
};

TEST_F(RescueImageTest, RescuesEveryReadableSectorAndMapsTheRest) {
  for (std::uint32_t sectorSize : {512u, 4096u}) {
    SCOPED_TRACE(sectorSize);
    std::filesystem::remove(image);
    std::filesystem::remove(MapPathFor(image));
    platform::FaultySource source = Source(kBad, sectorSize);
    std::vector<RESCUEPROGRESS> reports;
    RESCUEHOOKS hooks{nullptr, [&](const RESCUEPROGRESS& p) { reports.push_back(p); }};
    RESCUEOUTCOME outcome = RescueImage(source, Request(image), hooks);
    ASSERT_EQ(outcome.end, RESCUEOUTCOME::End::Finished) << outcome.errorText;
    ExpectImage(image, sectorSize, kBad);
    ExpectMap(MapPathFor(image), sectorSize, kBad);
    const RESCUEPROGRESS& last = outcome.progress;
    EXPECT_EQ(last.rescued + last.bad, bytes.size());
    EXPECT_EQ(last.FailedBytes(), last.bad);
    EXPECT_EQ(last.failedAreas, sectorSize == 512 ? 8u : 7u);  // with 4 KiB sectors two neighbours are one
    EXPECT_EQ(outcome.firstReadError, EIO);
    ASSERT_GE(reports.size(), 5u);  // every pass reports
    for (const RESCUEPROGRESS& p : reports) EXPECT_EQ(p.rescued + p.nonTried + p.FailedBytes(), bytes.size());
  }
}

// Stops at the third read of a pass, once that pass has reported itself.
struct StopInPass {
  RescuePhase phase;
  int pass;
  bool inPass = false;
  int reads = 0;
  bool stopped = false;
  RESCUEHOOKS Hooks() {
    return {[this] {
              if (!inPass || ++reads < 2) return true;
              stopped = true;
              return false;
            },
            [this](const RESCUEPROGRESS& p) { inPass = p.phase == phase && p.pass == pass; }};
  }
};

TEST_F(RescueImageTest, StopAndResumeInEachPassGivesTheSameImageAndMap) {
  platform::FaultySource source = Source();
  std::string whole = (dir / "whole.qvi").string();
  ASSERT_EQ(RescueImage(source, Request(whole, false, 2), {}).end, RESCUEOUTCOME::End::Finished);
  const std::vector<std::uint8_t> wholeImage = ReadWholeFile(whole);
  const std::string wholeMap = MapLines(MapPathFor(whole));

  const std::pair<RescuePhase, int> passes[] = {
      {RescuePhase::Copying, 1},  {RescuePhase::Copying, 2},  {RescuePhase::Copying, 3},  {RescuePhase::Trimming, 1},
      {RescuePhase::Scraping, 1}, {RescuePhase::Retrying, 1}, {RescuePhase::Retrying, 2},
  };
  for (auto [phase, pass] : passes) {
    SCOPED_TRACE(std::string(1, static_cast<char>(phase)) + std::to_string(pass));
    std::string path =
        (dir / ("stopped" + std::to_string(static_cast<int>(phase)) + std::to_string(pass) + ".qvi")).string();
    StopInPass stop{phase, pass};
    RESCUEOUTCOME first = RescueImage(source, Request(path, false, 2), stop.Hooks());
    ASSERT_TRUE(stop.stopped);
    ASSERT_EQ(first.end, RESCUEOUTCOME::End::Stopped) << first.errorText;
    MAPLOAD atStop = LoadRescueMap(MapPathFor(path));
    ASSERT_TRUE(atStop.map);
    EXPECT_EQ(atStop.map->phase, phase);
    EXPECT_EQ(atStop.map->pass, pass);

    ReadLog log(source);
    std::optional<std::size_t> checks;  // the reads made before the passes began: whether the source is the same
    RESCUEHOOKS countChecks{[&] {
                              if (!checks) checks = log.reads.size();
                              return true;
                            },
                            nullptr};
    RESCUEOUTCOME second = RescueImage(log, Request(path, true, 2), countChecks);
    ASSERT_EQ(second.end, RESCUEOUTCOME::End::Finished) << second.errorText;
    EXPECT_EQ(ReadWholeFile(path), wholeImage);
    EXPECT_EQ(MapLines(MapPathFor(path)), wholeMap);
    ASSERT_TRUE(checks);
    EXPECT_LE(*checks, 17u);
    for (const BYTEEXTENT& read : std::vector<BYTEEXTENT>(log.reads.begin() + static_cast<std::ptrdiff_t>(*checks), log.reads.end())) {
      std::optional<BYTEEXTENT> rescued = atStop.map->NextWith(BlockStatus::Finished, read.offset);
      ASSERT_FALSE(rescued && rescued->offset < read.End()) << "read again at " << read.offset;
    }
  }
}

TEST_F(RescueImageTest, MapOnDiskNeverClaimsMoreThanTheImageHolds) {
  bytes.resize(512 << 10);
  const std::vector<platform::ByteRange> bad = {{5000, 700}, {200000, 20000}, {500000, 4000}};
  platform::FaultySource source = Source(bad);
  RESCUEREQUEST request = Request(image);
  request.imageBytes = bytes.size();
  request.mapSeconds = 0;  // the map is written before every read
  int checks = 0;
  RESCUEHOOKS hooks{[&] {
                      if (++checks % 5 != 0) return true;
                      MAPLOAD onDisk = LoadRescueMap(MapPathFor(image));
                      EXPECT_TRUE(onDisk.map) << onDisk.problem;
                      if (!onDisk.map) return false;
                      std::vector<std::uint8_t> held = ReadWholeFile(image);
                      for (const MAPBLOCK& block : onDisk.map->Blocks()) {
                        if (block.status != BlockStatus::Finished) continue;
                        auto from = static_cast<std::ptrdiff_t>(block.extent.offset);
                        auto to = static_cast<std::ptrdiff_t>(block.extent.End());
                        EXPECT_TRUE(std::equal(bytes.begin() + from, bytes.begin() + to, held.begin() + from))
                            << "finished block at " << from << " is not in the image";
                      }
                      return !HasFailure();
                    },
                    nullptr};
  EXPECT_EQ(RescueImage(source, request, hooks).end, RESCUEOUTCOME::End::Finished);
  EXPECT_GT(checks, 50);
  EXPECT_FALSE(std::filesystem::exists(MapPathFor(image) + ".partial"));
}

TEST_F(RescueImageTest, ResumesOnlyFromAMapThatFits) {
  platform::FaultySource source = Source();
  const std::string map = MapPathFor(image);
  struct Case {
    const char* name;
    std::function<void()> prepare;  // leaves the image and map in some state
    const char* error;              // a piece of the refusal
  };
  auto writeImage = [&](std::uint64_t length) { MakeSparseFile(image, length); };
  auto writeMap = [&](const std::string& text) {
    WriteWholeFile(map, std::vector<std::uint8_t>(text.begin(), text.end()));
  };
  const std::string fitting = "0 ?\n0 " + std::to_string(kSourceBytes) + " ?\n";
  auto both = [&](std::uint64_t length, const std::string& text) {
    writeImage(length);
    writeMap(text);
  };
  auto folderAndMap = [&] {
    std::filesystem::create_directory(image);
    writeMap(fitting);
  };
  const Case cases[] = {
      {"no image", [&] { writeMap(fitting); }, "Cannot open"},
      {"no map", [&] { writeImage(kImageBytes); }, "Cannot read"},
      {"a map of another size", [&] { both(kImageBytes, "0 ?\n0 4096 ?\n"); }, "describes 4096 bytes"},
      {"not a map", [&] { both(kImageBytes, "hello world\n"); }, "is not a valid map: line 1"},
      {"an image too long", [&] { both(kImageBytes + 1, fitting); }, "is longer than an image"},
      {"a folder for an image", folderAndMap, "Cannot open"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(image);
    std::filesystem::remove(map);
    c.prepare();
    auto mapBefore = std::filesystem::exists(map) ? ReadWholeFile(map) : std::vector<std::uint8_t>{};
    RESCUEOUTCOME outcome = RescueImage(source, Request(image, true), {});
    EXPECT_EQ(outcome.end, RESCUEOUTCOME::End::Failed);
    EXPECT_FALSE(outcome.ran);
    EXPECT_NE(outcome.errorText.find(c.error), std::string::npos) << outcome.errorText;
    if (!mapBefore.empty()) {
      EXPECT_EQ(ReadWholeFile(map), mapBefore) << "the map was changed";
    }
  }
  // A short earlier image is made whole again, and a fitting map is gone on with.
  std::filesystem::remove_all(image);
  writeImage(100);
  writeMap(fitting);
  EXPECT_EQ(RescueImage(source, Request(image, true), {}).end, RESCUEOUTCOME::End::Finished);
  ExpectImage(image, kSector, kBad);
}

// A file at OUT.qvi.map.partial is removed only when it is a partial map a
// run of ours left behind; anything else there (it may even be the source)
// stops the rescue before a byte is written.
TEST_F(RescueImageTest, OnlyAPartialMapOfOursIsReplaced) {
  platform::FaultySource source = Source();
  const std::string partial = MapPathFor(image) + ".partial";
  const std::vector<std::uint8_t> theirs = {'n', 'o', 't', 'e', 's', '\n'};
  for (bool resume : {false, true}) {
    SCOPED_TRACE(resume ? "resuming" : "new");
    std::filesystem::remove(image);
    std::filesystem::remove(MapPathFor(image));
    std::filesystem::remove(partial);
    if (resume) {
      ASSERT_EQ(RescueImage(source, Request(image), {}).end, RESCUEOUTCOME::End::Finished);
    }
    WriteWholeFile(partial, theirs);
    RESCUEREQUEST request = Request(image, resume);
    request.mapSeconds = 0;
    RESCUEOUTCOME outcome = RescueImage(source, request, {});
    EXPECT_EQ(outcome.end, RESCUEOUTCOME::End::Failed);
    EXPECT_FALSE(outcome.ran);
    EXPECT_NE(outcome.errorText.find(partial + " is in the way of the map"), std::string::npos) << outcome.errorText;
    EXPECT_EQ(ReadWholeFile(partial), theirs);
    EXPECT_EQ(std::filesystem::exists(image), resume);
  }
  // What a run stopped dead leaves: the start of one of our maps.
  std::filesystem::remove(image);
  std::filesystem::remove(MapPathFor(image));
  const std::string left = "# Mapfile. Created by Quor";
  WriteWholeFile(partial, std::vector<std::uint8_t>(left.begin(), left.end()));
  RESCUEREQUEST request = Request(image);
  request.mapSeconds = 0;
  EXPECT_EQ(RescueImage(source, request, {}).end, RESCUEOUTCOME::End::Finished);
  EXPECT_FALSE(std::filesystem::exists(partial));
  ExpectMap(MapPathFor(image), kSector, kBad);
}

// An image cut short, or put back shorter, after its map was written: what
// the map calls rescued past its end is read again, not trusted as zeros.
TEST_F(RescueImageTest, ImageShorterThanItsMapHasTheRestReadAgain) {
  platform::FaultySource source = Source();
  ASSERT_EQ(RescueImage(source, Request(image), {}).end, RESCUEOUTCOME::End::Finished);
  const std::string whole = MapLines(MapPathFor(image));
  for (std::uint64_t length : {std::uint64_t{0}, std::uint64_t{100}, (kSourceBytes / 2) + 77}) {
    SCOPED_TRACE(length);
    std::filesystem::resize_file(image, length);
    RESCUEOUTCOME outcome = RescueImage(source, Request(image, true), {});
    ASSERT_EQ(outcome.end, RESCUEOUTCOME::End::Finished) << outcome.errorText;
    ExpectImage(image, kSector, kBad);
    EXPECT_EQ(MapLines(MapPathFor(image)), whole);
  }
}

// Going on with the map and image of one source from another of the same
// size, or with an image that is not the map's, is refused and changes
// nothing; with or without the fingerprint our maps keep in a comment
// (another tool's map has none).
TEST_F(RescueImageTest, ResumingFromAnotherSourceOrImageIsRefused) {
  platform::FaultySource source = Source();
  int reads = 0;
  RESCUEHOOKS stopSoon{[&] { return ++reads < 20; }, nullptr};
  ASSERT_EQ(RescueImage(source, Request(image), stopSoon).end, RESCUEOUTCOME::End::Stopped);
  const std::vector<std::uint8_t> stoppedImage = ReadWholeFile(image);
  const std::vector<std::uint8_t> stoppedMap = ReadWholeFile(MapPathFor(image));
  ASSERT_TRUE(LoadRescueMap(MapPathFor(image)).map->fingerprint);
  const std::string lines = MapLines(MapPathFor(image));
  const std::vector<std::uint8_t> withoutComments(lines.begin(), lines.end());

  std::vector<std::uint8_t> otherBytes = NoZeroBytes(kSourceBytes, 99);
  platform::FaultySource other(std::make_unique<platform::MemorySource>(otherBytes, 512), kBad);
  std::vector<std::uint8_t> otherImage = stoppedImage;
  std::copy(otherBytes.begin(), otherBytes.begin() + (1 << 20), otherImage.begin());
  struct Case {
    const char* name;
    platform::SourceDevice& source;
    const std::vector<std::uint8_t>& image;
    const std::vector<std::uint8_t>& map;
    const char* error;
  } cases[] = {
      {"another source", other, stoppedImage, stoppedMap, "was made from another source"},
      {"another source, a map without comments", other, stoppedImage, withoutComments, "were not made from this source"},
      {"another image", source, otherImage, stoppedMap, "no longer holds what"},
      {"another image, a map without comments", source, otherImage, withoutComments, "were not made from this source"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteWholeFile(image, c.image);
    WriteWholeFile(MapPathFor(image), c.map);
    RESCUEOUTCOME outcome = RescueImage(c.source, Request(image, true), {});
    EXPECT_EQ(outcome.end, RESCUEOUTCOME::End::Failed);
    EXPECT_FALSE(outcome.ran);
    EXPECT_NE(outcome.errorText.find(c.error), std::string::npos) << outcome.errorText;
    EXPECT_EQ(ReadWholeFile(image), c.image);
    EXPECT_EQ(ReadWholeFile(MapPathFor(image)), c.map);
  }
  // The right source goes on, from our map and from one without comments.
  for (const std::vector<std::uint8_t>* map : {&stoppedMap, &withoutComments}) {
    WriteWholeFile(image, stoppedImage);
    WriteWholeFile(MapPathFor(image), *map);
    RESCUEOUTCOME outcome = RescueImage(source, Request(image, true), {});
    ASSERT_EQ(outcome.end, RESCUEOUTCOME::End::Finished) << outcome.errorText;
    ExpectImage(image, kSector, kBad);
  }
}

TEST_F(RescueImageTest, ANewRescueNeverReplacesAnything) {
  platform::FaultySource source = Source();
  WriteWholeFile(image, {1, 2, 3});
  RESCUEOUTCOME outcome = RescueImage(source, Request(image), {});
  EXPECT_EQ(outcome.error, EEXIST);
  EXPECT_EQ(ReadWholeFile(image), (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_FALSE(std::filesystem::exists(MapPathFor(image)));

  std::filesystem::remove(image);
  WriteWholeFile(MapPathFor(image), {'k', 'e', 'e', 'p'});
  outcome = RescueImage(source, Request(image), {});
  EXPECT_EQ(outcome.error, EEXIST);
  EXPECT_NE(outcome.errorText.find(MapPathFor(image)), std::string::npos) << outcome.errorText;
  EXPECT_FALSE(std::filesystem::exists(image)) << "the image made for it stays behind";
  EXPECT_EQ(ReadWholeFile(MapPathFor(image)), (std::vector<std::uint8_t>{'k', 'e', 'e', 'p'}));
}

TEST_F(RescueImageTest, ImageTooLargeToStartLeavesNothing) {
  platform::FaultySource source = Source();
  FileSizeLimit limit(1 << 20);
  RESCUEOUTCOME outcome = RescueImage(source, Request(image), {});
  EXPECT_EQ(outcome.error, EFBIG);
  EXPECT_EQ(outcome.errorText.rfind("Cannot write " + image + ":", 0), 0u) << outcome.errorText;
  EXPECT_FALSE(std::filesystem::exists(image));
  EXPECT_FALSE(std::filesystem::exists(MapPathFor(image)));
}

// A destination that fills up part way: the image and a map true to it stay,
// and the rescue goes on from them once there is room.
TEST_F(RescueImageTest, FullDestinationKeepsAMapTrueToTheImage) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
  std::filesystem::path small = dir / "small";
  std::filesystem::create_directory(small);
  if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=2m") != 0) GTEST_SKIP() << "cannot mount a tmpfs";
  std::string cramped = (small / "out.qvi").string();
  platform::FaultySource source = Source();
  RESCUEOUTCOME outcome = RescueImage(source, Request(cramped), {});
  EXPECT_EQ(outcome.end, RESCUEOUTCOME::End::Failed);
  EXPECT_EQ(outcome.error, ENOSPC);
  EXPECT_TRUE(outcome.ran);
  std::filesystem::copy_file(cramped, image);
  std::filesystem::copy_file(MapPathFor(cramped), MapPathFor(image));
  ::umount2(small.c_str(), MNT_DETACH);
  MAPLOAD partial = LoadRescueMap(MapPathFor(image));
  ASSERT_TRUE(partial.map);
  EXPECT_GT(partial.map->BytesWith(BlockStatus::Finished), 0u);
  std::vector<std::uint8_t> held = ReadWholeFile(image);
  for (const MAPBLOCK& block : partial.map->Blocks()) {
    if (block.status != BlockStatus::Finished) continue;
    auto from = static_cast<std::ptrdiff_t>(block.extent.offset), to = static_cast<std::ptrdiff_t>(block.extent.End());
    ASSERT_TRUE(std::equal(bytes.begin() + from, bytes.begin() + to, held.begin() + from)) << from;
  }
  ASSERT_EQ(RescueImage(source, Request(image, true), {}).end, RESCUEOUTCOME::End::Finished);
  ExpectImage(image, kSector, kBad);
}

TEST_F(RescueImageTest, ZerosAndUnreadAreasTakeNoSpace) {
  if (!platform::KeepsSparseFiles(dir.path().string()).value_or(false))
    GTEST_SKIP() << "the temporary folder keeps no holes";
  std::fill(bytes.begin() + (1 << 20), bytes.end(), 0);  // 1 MiB of data, then zeros
  platform::FaultySource source = Source({{4096, 1 << 20}});
  ASSERT_EQ(RescueImage(source, Request(image), {}).end, RESCUEOUTCOME::End::Finished);
  EXPECT_LT(platform::AllocatedBytesOf(image).value_or(kImageBytes), 1u << 20);
  EXPECT_EQ(std::filesystem::file_size(image), kImageBytes);
}

}  // namespace
