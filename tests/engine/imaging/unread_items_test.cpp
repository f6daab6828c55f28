// Scans of an image that know what is missing: a FAT32 and an NTFS volume made
// by the real tools, with deleted files, are rescued from a source whose bytes
// under some files cannot be read; the image is opened (its map with it) and
// scanned. The files flagged are exactly those whose data touches a sector
// the map does not call finished, each with the count of its unread bytes,
// and saving them writes what was read with zeros in the holes. Where each
// file lies is found by its own bytes in the volume, not by the scan.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <unordered_map>

#include "engine/imaging/map_file.h"
#include "engine/imaging/rescue_image.h"
#include "engine/scan/item_copy.h"
#include "engine/driver/scan_driver.h"
#include "engine/session/session.h"
#include "engine/session/session_operations.h"
#include "engine/volume/wide_text.h"
#include "platform/faulty_source.h"
#include "platform/memory_source.h"
#include "tests/support/recording_host.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tools.h"

namespace {

constexpr std::uint64_t kSector = 512;

struct TestFile {
  std::string name;
  std::vector<std::uint8_t> bytes;
  std::vector<std::uint64_t> sectors;  // where each 512-byte piece lies in the volume
};

// Finds every piece of every file among the volume's sectors by its bytes
// (the contents are random, so a match is the file's own sector).
void LocateFiles(const std::vector<std::uint8_t>& volume, std::vector<TestFile>& files) {
  std::unordered_multimap<std::uint64_t, std::uint64_t> sectorsByStart;
  for (std::uint64_t at = 0; at + 8 <= volume.size(); at += kSector) {
    std::uint64_t key = 0;
    std::memcpy(&key, volume.data() + at, 8);
    sectorsByStart.emplace(key, at / kSector);
  }
  for (TestFile& file : files) {
    for (std::uint64_t piece = 0; piece * kSector < file.bytes.size(); ++piece) {
      const std::uint8_t* wanted = file.bytes.data() + piece * kSector;
      const std::uint64_t length = std::min<std::uint64_t>(kSector, file.bytes.size() - piece * kSector);
      std::uint64_t key = 0;
      std::memcpy(&key, wanted, 8);
      auto [first, last] = sectorsByStart.equal_range(key);
      auto match = std::find_if(first, last, [&](const auto& entry) {
        return std::memcmp(volume.data() + entry.second * kSector, wanted, length) == 0;
      });
      ASSERT_NE(match, last) << file.name << " piece " << piece << " is not in the volume";
      file.sectors.push_back(match->second);
    }
  }
}

// The unread bytes of file's data: the parts of its pieces that lie in sectors
// touched by a bad range (the rescue reads whole sectors).
std::uint64_t ExpectedUnread(const TestFile& file, const std::vector<platform::ByteRange>& bad) {
  std::uint64_t unread = 0;
  for (std::size_t piece = 0; piece < file.sectors.size(); ++piece) {
    const std::uint64_t start = file.sectors[piece] * kSector;
    const bool hit = std::any_of(bad.begin(), bad.end(), [&](const platform::ByteRange& r) {
      return r.offset < start + kSector && start < r.offset + r.length;
    });
    if (hit) unread += std::min<std::uint64_t>(kSector, file.bytes.size() - piece * kSector);
  }
  return unread;
}

class UnreadItemsTest : public ::testing::Test {
 protected:
  // Bad bytes under three files: one sector in the middle of the first, the
  // last (partial) sector of the second, and two neighbouring sectors of the
  // third (one range across their boundary); one byte in the fourth's slack
  // (a sector of its last cluster past its data, so none of it is lost);
  // and an area of free sectors at the volume's end.
  std::vector<platform::ByteRange> BadRanges(const std::vector<TestFile>& files, std::uint64_t volumeBytes) {
    const TestFile& middle = files[0];
    const TestFile& tail = files[1];
    const TestFile& across = files[2];
    const TestFile& slack = files[3];
    return {
        {middle.sectors[middle.sectors.size() / 2] * kSector + 100, 1},
        {tail.sectors.back() * kSector, 1},
        {across.sectors[2] * kSector + 500, 100},
        {(slack.sectors.back() + 1) * kSector + 7, 1},
        {volumeBytes - 3 * kSector, 2 * kSector},
    };
  }

  // Rescues volume into an image through a source failing at bad, opens the
  // image, scans it, and checks every file found against the expectations.
  void RescueScanAndCheck(const std::filesystem::path& volumePath, std::vector<TestFile>& files) {
    const std::vector<std::uint8_t> volume = ReadWholeFile(volumePath);
    ASSERT_NO_FATAL_FAILURE(LocateFiles(volume, files));
    const std::vector<platform::ByteRange> bad = BadRanges(files, volume.size());
    platform::FaultySource failing(std::make_unique<platform::MemorySource>(volume), bad);
    const std::string image = (dir / "rescued.qvi").string();
    RESCUEREQUEST request;
    request.imagePath = image;
    request.sourceBytes = request.imageBytes = volume.size();
    ASSERT_EQ(RescueImage(failing, request, {}).end, RESCUEOUTCOME::End::Finished);

    ASSERT_EQ(EngineSession::OpenImage(image), 1);
    session.runFlag.store(1);
    ScanVolume(SCAN_FILE_SYSTEM);
    std::map<std::string, std::uint64_t> flagged;  // by name without its first letter (see SavedPath)
    std::vector<const NODE*> pending = {session.itemRoot};
    while (!pending.empty()) {
      const NODE* node = pending.back();
      pending.pop_back();
      for (const NODE* child = node->child; child != nullptr; child = child->next) pending.push_back(child);
      if (node->IsFolder()) continue;
      const std::uint64_t unread = KnownUnreadBytesOf(*session.volume, *node);
      if (unread != 0) flagged[Utf16ToUtf8(node->name).substr(1)] = unread;
    }
    std::map<std::string, std::uint64_t> expected;
    for (const TestFile& file : files) {
      if (std::uint64_t unread = ExpectedUnread(file, bad); unread != 0) expected[file.name.substr(1)] = unread;
    }
    EXPECT_EQ(expected.size(), 3u) << "the first three files lie on bad bytes, the fourth only its slack";
    EXPECT_EQ(flagged, expected);
    ExpectSavedWithHoles(files, bad);
  }

  // Saving every file writes what was read and zeros where it was not, and
  // names the files that are not whole.
  void ExpectSavedWithHoles(const std::vector<TestFile>& files, const std::vector<platform::ByteRange>& bad) {
    CheckAll(session.itemRoot);
    session.destinationRoot = (dir / "saved").string();
    std::filesystem::create_directory(session.destinationRoot);
    session.runFlag.store(1);
    SaveRecoveredItems();
    for (const TestFile& file : files) {
      std::vector<std::uint8_t> expected = file.bytes;
      for (std::size_t piece = 0; piece < file.sectors.size(); ++piece) {
        TestFile one{file.name, {}, {file.sectors[piece]}};
        one.bytes.resize(kSector);
        if (ExpectedUnread(one, bad) == 0) continue;
        const auto from = static_cast<std::ptrdiff_t>(piece * kSector);
        const auto to = static_cast<std::ptrdiff_t>(std::min<std::uint64_t>((piece + 1) * kSector, file.bytes.size()));
        std::fill(expected.begin() + from, expected.begin() + to, 0);
      }
      EXPECT_EQ(ReadWholeFile(SavedPath(file.name)), expected) << file.name;
    }
    EXPECT_EQ(session.saveReport.gaps.size(), 3u);
  }

  static void CheckAll(NODE* node) {
    for (; node != nullptr; node = node->next) {
      node->checked = 1;
      CheckAll(node->child);
    }
  }

  // Where the save put the file of that name (below the save folder, its
  // first letter lost with the rest of a deleted FAT short name's).
  std::filesystem::path SavedPath(const std::string& name) const {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir / "saved")) {
      const std::string saved = entry.path().filename().string();
      if (entry.is_regular_file() && saved.size() == name.size() && saved.substr(1) == name.substr(1)) {
        return entry.path();
      }
    }
    return {};
  }

  std::vector<TestFile> MakeFiles(const std::string& extension) const {
    std::vector<TestFile> files;
    // 6500 bytes leave the last sector of a 1 KiB or 4 KiB cluster unused.
    const std::size_t sizes[] = {20000, 9000, 13000, 6500, 30000, 4096};
    for (std::size_t i = 0; i < std::size(sizes); ++i) {
      files.push_back({"FILE" + std::to_string(i) + extension, SeededBytes(sizes[i], static_cast<std::uint32_t>(40 + i)), {}});
    }
    return files;
  }

  TempDir dir;
  RecordingHost host;
  EngineSession bound{host};  // last: released before the members above
};

TEST_F(UnreadItemsTest, Fat32FilesOnUnreadSectorsAreExactlyTheFlaggedOnes) {
  if (!HaveTool("mkfs.vfat") || !HaveTool("mcopy")) GTEST_SKIP() << "needs dosfstools and mtools";
  const std::filesystem::path volume = dir / "fat32.img";
  // 1 KiB clusters (FAT32 needs 65,525 of them: 80 MiB), so a file's
  // last cluster can have a sector it does not use.
  MakeSparseFile(volume, 80 << 20);
  MustRun({"mkfs.vfat", "-F", "32", "-s", "2", volume.string()});
  std::vector<TestFile> files = MakeFiles(".BIN");
  MustRun({"mmd", "-i", volume.string(), "::DATA"});
  for (const TestFile& file : files) {
    WriteWholeFile(dir / file.name, file.bytes);
    MustRun({"mcopy", "-i", volume.string(), (dir / file.name).string(), "::DATA/" + file.name});
  }
  for (const TestFile& file : files) MustRun({"mdel", "-i", volume.string(), "::DATA/" + file.name});
  RescueScanAndCheck(volume, files);
}

TEST_F(UnreadItemsTest, NtfsFilesOnUnreadSectorsAreExactlyTheFlaggedOnes) {
  if (!HaveTool("mkntfs") || !HaveTool("ntfs-3g")) GTEST_SKIP() << "needs ntfs-3g";
  const std::filesystem::path volume = dir / "ntfs.img";
  const std::filesystem::path mountPoint = dir / "mnt";
  std::filesystem::create_directory(mountPoint);
  MakeSparseFile(volume, 16 << 20);
  MustRun({"mkntfs", "-F", "-q", "-f", volume.string()});
  ToolResult mounted = RunTool({"ntfs-3g", volume.string(), mountPoint.string()});
  if (mounted.status != 0) GTEST_SKIP() << "ntfs-3g cannot mount here: " << mounted.output;
  std::vector<TestFile> files = MakeFiles(".bin");
  std::filesystem::create_directory(mountPoint / "Data");
  for (const TestFile& file : files) WriteWholeFile(mountPoint / "Data" / file.name, file.bytes);
  for (const TestFile& file : files) std::filesystem::remove(mountPoint / "Data" / file.name);
  MustRun({"umount", mountPoint.string()});
  RescueScanAndCheck(volume, files);
}

}  // namespace
