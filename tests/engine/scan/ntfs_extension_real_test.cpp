// Deleted files whose data runs had spilled into extension records, on a
// volume made by mkntfs and filled through ntfs-3g: four files grown in turns,
// a cluster at a time, until each one's runs fill its record and continue in
// two extension records behind an attribute list. ntfs-3g cuts a deleted
// file's list back to its base record and frees the extension records with
// their pieces still in them; the scan stitches those pieces back.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "engine/scan/attribute_walk.h"
#include "engine/scan/item_copy.h"
#include "engine/scan/ntfs_file_system.h"
#include "engine/scan/ntfs_record.h"
#include "engine/scan/ntfs_scan.h"
#include "engine/driver/scan_driver.h"
#include "engine/session/session_scan_info.h"
#include "engine/session/session.h"
#include "engine/session/session_operations.h"
#include "tests/support/recording_host.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tools.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kStep = 4096;
constexpr int kSteps = 500;
constexpr std::uint64_t kClusterBytes = 4096;

// The writers, in the order they take turns: the path (a named stream after
// the colon) and whether the file is deleted afterwards.
struct Writer {
  const char* path;
  bool deleted;
};
constexpr Writer kWriters[] = {{"grown.bin", true}, {"live.bin", false}, {"named.bin:side", true}, {"wiped.bin", true}};

// A freed extension record of a file: its sector and the first cluster its piece holds.
struct FreedPiece {
  std::uint64_t sector = 0;
  std::uint64_t firstVcn = 0;
  std::uint64_t lastVcn = 0;
};

class NtfsExtensionRealTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    for (const char* tool : {"mkntfs", "ntfs-3g", "istat", "umount"}) {
      if (!HaveTool(tool)) {
        skipReason = std::string(tool) + " is not installed (packages ntfs-3g, sleuthkit)";
        return;
      }
    }
    if (!fs::exists("/dev/fuse")) {
      skipReason = "FUSE is not available here (/dev/fuse is missing)";
      return;
    }
    dir = new TempDir();
    image = *dir / "volume.img";
    mountPoint = *dir / "mnt";
    fs::create_directory(mountPoint);
    MakeSparseFile(image, 48u << 20);
    MustRun({"mkntfs", "-F", "-Q", image.string()});
    if (!MountVolume()) {
      skipReason = "ntfs-3g cannot mount here (needs root and FUSE)";
      return;
    }
    std::ofstream(mountPoint / "named.bin").put('n');
    GrowInTurns();
    for (const Writer& writer : kWriters) {
      std::string file(writer.path);
      file = file.substr(0, file.find(':'));
      struct stat status {};
      if (::stat((mountPoint / file).c_str(), &status) == 0) records[writer.path] = static_cast<std::uint32_t>(status.st_ino);
    }
    bool unmounted = RunTool({"umount", mountPoint.string()}).status == 0;
    for (const Writer& writer : kWriters) {
      spilled = spilled && MustRun({"istat", image.string(), std::to_string(records[writer.path])}).find("$ATTRIBUTE_LIST") !=
                               std::string::npos;
    }
    if (!unmounted || !MountVolume()) return;
    for (const Writer& writer : kWriters) {
      if (writer.deleted) fs::remove(mountPoint / std::string(writer.path).substr(0, std::string(writer.path).find(':')));
    }
    ready = RunTool({"umount", mountPoint.string()}).status == 0;
  }
  static void TearDownTestSuite() {
    if (!ready && dir != nullptr) RunTool({"umount", mountPoint.string()});
    delete dir;
    dir = nullptr;
  }
  void SetUp() override {
    if (!skipReason.empty()) GTEST_SKIP() << skipReason;
    ASSERT_TRUE(ready) << "the test volume could not be made";
    ASSERT_TRUE(spilled) << "the files did not spill into extension records; the tests would show nothing";
  }

  static bool MountVolume() {
    return RunTool({"ntfs-3g", "-o", "streams_interface=windows", image.string(), mountPoint.string()}).status == 0;
  }

  // Every writer adds one cluster in turn, so each file's clusters lie
  // between the others' and its runs outgrow its record.
  static void GrowInTurns() {
    std::vector<int> files;
    for (const Writer& writer : kWriters) {
      contents[writer.path] = SeededBytes(kStep * kSteps, static_cast<std::uint32_t>(contents.size() + 40));
      files.push_back(::open((mountPoint / writer.path).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644));
    }
    for (int step = 0; step < kSteps; ++step) {
      for (std::size_t i = 0; i < files.size(); ++i) {
        const Bytes& bytes = contents[kWriters[i].path];
        if (::write(files[i], bytes.data() + step * kStep, kStep) != static_cast<ssize_t>(kStep)) return;
        ::fsync(files[i]);
      }
    }
    for (int file : files) ::close(file);
  }

  void Scan() {
    ASSERT_EQ(EngineSession::OpenImage(image), 1);
    ASSERT_EQ(ScanVolume(SCAN_FILE_SYSTEM), 1);
  }

  // The stream of the deleted file recorded for writer: the file's stream whose size is the writer's.
  const NODE* Item(const char* writer) {
    std::vector<const NODE*> pending{session.itemRoot};
    while (!pending.empty()) {
      const NODE* node = pending.back();
      pending.pop_back();
      for (const NODE* child = node->child; child != nullptr; child = child->next) {
        if (!child->IsFolder() && child->id == records[writer] && child->size == contents[writer].size()) return child;
        pending.push_back(child);
      }
    }
    return nullptr;
  }

  Bytes Saved(const NODE& item, ITEMCOPY* copy = nullptr) {
    MemorySink sink;
    ITEMCOPY made = CopyItemData(*session.volume, item, sink);
    if (copy != nullptr) *copy = made;
    return sink.Bytes();
  }

  // The freed extension records that name the base record of writer.
  std::vector<FreedPiece> FreedPieces(const char* writer) {
    std::vector<FreedPiece> pieces;
    Bytes record(FileRecordBytes(session.volume->Geometry()));
    for (std::uint32_t number = 16; number < NtfsState(*session.volume)->mftRecordCount; ++number) {
      const std::optional<std::uint64_t> sector = LocateRecord(*session.volume, number);
      if (!sector || !session.volume->ReadSectors(record, *sector).Clean() || !CheckFileRecord(record)) continue;
      if (static_cast<std::uint32_t>(BaseRecordReference(record)) != records[writer]) continue;
      const std::optional<ATTRIBUTEVIEW> data = DataAttributeFrom(record, FirstAttributeOffset(record));
      if (data && IsNonResident(*data)) pieces.push_back({*sector, StartingVcn(*data), LastVcn(*data)});
    }
    std::sort(pieces.begin(), pieces.end(), [](const FreedPiece& a, const FreedPiece& b) { return a.firstVcn < b.firstVcn; });
    return pieces;
  }

  static inline TempDir* dir = nullptr;
  static inline fs::path image;
  static inline fs::path mountPoint;
  static inline bool ready = false;
  static inline bool spilled = true;
  static inline std::string skipReason;
  static inline std::map<std::string, Bytes> contents;
  static inline std::map<std::string, std::uint32_t> records;

  RecordingHost host;
  EngineSession bound{host, EngineSession::RunFlag::Set};
};

// Both the unnamed data of one file and the named stream of another come back
// byte for byte from their base record and two freed extension records, judged
// intact, and still so once the scan has gone through a scan-information file.
TEST_F(NtfsExtensionRealTest, StreamsComeBackWholeFromFreedExtensionRecords) {
  Scan();
  for (const char* writer : {"grown.bin", "named.bin:side"}) {
    SCOPED_TRACE(writer);
    const NODE* item = Item(writer);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(FreedPieces(writer).size(), 2u) << "the file no longer spans two extension records";
    EXPECT_EQ(LocationCount(*item), 3u);
    ITEMCOPY copy;
    EXPECT_TRUE(Saved(*item, &copy) == contents[writer]);
    EXPECT_TRUE(copy.unread.Clean());
    EXPECT_EQ(UnreadBytesOf(*session.volume, *item), 0u);
    EXPECT_EQ(JudgeDataIntact(*item), DATA_INTACT);
  }
  const fs::path saved = *dir / "scan.qvs";
  ASSERT_EQ(SaveScanInfo(saved.string()), 1);
  ResetEngine();
  ASSERT_EQ(LoadScanInfo(saved.string()), 1);
  const NODE* reloaded = Item("grown.bin");
  ASSERT_NE(reloaded, nullptr);
  EXPECT_TRUE(Saved(*reloaded) == contents["grown.bin"]);
}

// The first of a file's two freed extension records overwritten: its clusters
// stay zeros and are counted as missing, the later piece is still stitched.
TEST_F(NtfsExtensionRealTest, APieceWhoseRecordIsGoneLeavesItsClustersMissing) {
  Scan();
  const std::vector<FreedPiece> pieces = FreedPieces("wiped.bin");
  ASSERT_EQ(pieces.size(), 2u);
  ResetEngine();
  const fs::path damaged = *dir / "damaged.img";
  fs::copy_file(image, damaged, fs::copy_options::overwrite_existing);
  {
    std::fstream edit(damaged, std::ios::binary | std::ios::in | std::ios::out);
    edit.seekp(static_cast<std::streamoff>(pieces[0].sector * 512));
    const std::string zeros(1024, '\0');
    edit.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
  }
  ASSERT_EQ(EngineSession::OpenImage(damaged), 1);
  ASSERT_EQ(ScanVolume(SCAN_FILE_SYSTEM), 1);
  const NODE* item = Item("wiped.bin");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(LocationCount(*item), 2u);
  const std::uint64_t gapStart = pieces[0].firstVcn * kClusterBytes;
  const std::uint64_t gapBytes = (pieces[0].lastVcn - pieces[0].firstVcn + 1) * kClusterBytes;
  Bytes expected = contents["wiped.bin"];
  std::fill_n(expected.begin() + static_cast<std::ptrdiff_t>(gapStart), gapBytes, 0);
  ITEMCOPY copy;
  EXPECT_TRUE(Saved(*item, &copy) == expected);
  ASSERT_EQ(copy.unread.Ranges().size(), 1u);
  EXPECT_EQ(copy.unread.Ranges()[0].offset, gapStart);
  EXPECT_EQ(copy.unread.UnreadBytes(), gapBytes);
  EXPECT_EQ(UnreadBytesOf(*session.volume, *item), gapBytes);
}

}  // namespace
