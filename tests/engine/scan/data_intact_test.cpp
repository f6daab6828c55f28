// Whether a deleted file's data is still intact, judged on real volumes: a
// file deleted and then overwritten by a filler that took every free cluster,
// and a file deleted after the filler, whose clusters stayed free.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>

#include "engine/scan/data_intact.h"
#include "engine/driver/scan_driver.h"
#include "engine/session/session.h"
#include "engine/session/session_operations.h"
#include "engine/session/source_open.h"
#include "engine/volume/wide_text.h"
#include "platform/faulty_source.h"
#include "tests/support/recording_host.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tools.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kOverwrittenBytes = 20000;
constexpr std::size_t kIntactBytes = 30000;
constexpr std::size_t kLiveBytes = 7000;
constexpr std::size_t kResidentBytes = 300;  // small enough to live inside its NTFS record

// The file of the given size anywhere in the tree.
const NODE* FileOfSize(const NODE* folder, std::uint64_t size) {
  for (const NODE* child = folder->child; child != nullptr; child = child->next) {
    if (!child->IsFolder() && child->size == size) return child;
    if (const NODE* found = FileOfSize(child, size)) return found;
  }
  return nullptr;
}

void Scan(const fs::path& image) {
  ASSERT_EQ(OpenSource(0, SOURCE_IMAGE_FILE, Utf8ToUtf16(image.string())), 1);
  session.runFlag = 1;
  ASSERT_EQ(ScanVolume(SCAN_FILE_SYSTEM), 1);
  session.runFlag = 0;
}

struct FatCase {
  const char* name;
  const char* fatBits;
  std::uint64_t imageBytes;
};

class FatDataIntactTest : public ::testing::TestWithParam<FatCase> {
 protected:
  void SetUp() override {
    for (const char* tool : {"mkfs.vfat", "mmd", "mcopy", "mdel", "mdir"}) {
      if (!HaveTool(tool)) GTEST_SKIP() << tool << " is not installed (packages dosfstools, mtools)";
    }
    ::setenv("MTOOLS_SKIP_CHECK", "1", 1);
    ResetEngine();
    ForgetDataIntactCache();
  }
  void TearDown() override {
    session.host = nullptr;
    ResetEngine();
    ForgetDataIntactCache();
  }

  void Mtools(const std::string& tool, std::vector<std::string> args) {
    args.insert(args.begin(), {tool, "-i", image.string()});
    MustRun(args);
  }
  std::string Local(const std::string& name, std::size_t bytes, std::uint32_t seed) {
    WriteWholeFile(dir / name, SeededBytes(bytes, seed));
    return (dir / name).string();
  }
  std::uint64_t FreeBytes() {
    const std::string listing = MustRun({"mdir", "-i", image.string(), "::/"});
    std::smatch match;
    if (!std::regex_search(listing, match, std::regex(R"(([\d ]+) bytes free)"))) {
      ADD_FAILURE() << "mdir told no free space: " << listing;
      return 0;
    }
    std::string digits = match[1].str();
    std::erase(digits, ' ');
    return std::stoull(digits);
  }

  // DIR/OLD.BIN deleted and overwritten, DIR/KEPT.BIN deleted afterwards,
  // DIR/LIVE.BIN still there.
  void MakeVolume() {
    image = dir / "fat.img";
    MakeSparseFile(image, GetParam().imageBytes);
    MustRun({"mkfs.vfat", "-F", GetParam().fatBits, "-n", "INTACT", image.string()});
    Mtools("mmd", {"::/DIR"});
    Mtools("mcopy", {Local("old", kOverwrittenBytes, 1), "::/DIR/OLD.BIN"});
    Mtools("mcopy", {Local("kept", kIntactBytes, 2), "::/DIR/KEPT.BIN"});
    Mtools("mcopy", {Local("live", kLiveBytes, 3), "::/DIR/LIVE.BIN"});
    Mtools("mdel", {"::/DIR/OLD.BIN"});
    MakeSparseFile(dir / "filler", FreeBytes());
    Mtools("mcopy", {(dir / "filler").string(), "::/FILLER.BIN"});
    Mtools("mdel", {"::/DIR/KEPT.BIN"});
  }

  TempDir dir;
  fs::path image;
};

TEST_P(FatDataIntactTest, ReusedClustersAreOverwrittenFreeOnesIntact) {
  MakeVolume();
  ASSERT_NO_FATAL_FAILURE(Scan(image));
  const NODE* overwritten = FileOfSize(session.itemRoot, kOverwrittenBytes);
  const NODE* intact = FileOfSize(session.itemRoot, kIntactBytes);
  ASSERT_NE(overwritten, nullptr);
  ASSERT_NE(intact, nullptr);
  EXPECT_EQ(JudgeDataIntact(*overwritten), DATA_OVERWRITTEN);
  EXPECT_EQ(JudgeDataIntact(*intact), DATA_INTACT);
  // The kept sectors give the same answers as a fresh read.
  EXPECT_EQ(JudgeDataIntact(*intact), DATA_INTACT);
  ForgetDataIntactCache();
  EXPECT_EQ(JudgeDataIntact(*overwritten), DATA_OVERWRITTEN);

  // Nothing is said of what cannot be judged or needs no judging.
  NODE live = *intact;
  live.flags |= NODE_LIVE;
  NODE folder = *intact;
  folder.flags |= NODE_FOLDER;
  NODE carved = *intact;
  carved.carvedOrigin = ORIGIN_CARVED_VOLUME;
  NODE empty = *intact;
  empty.size = 0;
  NODE beyondVolume = *intact;
  beyondVolume.id = 0x0FFFFFF0;
  NODE rootId = *intact;
  rootId.id = 1;
  int index = 0;
  for (const NODE* node : {&live, &folder, &carved, &empty, &beyondVolume, &rootId}) {
    EXPECT_EQ(JudgeDataIntact(*node), DATA_NOT_JUDGED) << "case " << index++;
  }
}

TEST_P(FatDataIntactTest, UnreadableFatJudgesNothingAndStaysQuiet) {
  MakeVolume();
  ASSERT_NO_FATAL_FAILURE(Scan(image));
  const NODE* intact = FileOfSize(session.itemRoot, kIntactBytes);
  ASSERT_NE(intact, nullptr);
  RecordingHost host;
  session.host = &host;
  const std::uint64_t fatOffset = SessionVolumeInfo().fat1Sector * SessionVolumeInfo().bytesPerSector;
  EngineSession::FailReads({{fatOffset, 1 << 20}});
  EXPECT_EQ(JudgeDataIntact(*intact), DATA_NOT_JUDGED);
  EXPECT_EQ(JudgeDataIntact(*intact), DATA_NOT_JUDGED);
  EXPECT_TRUE(host.messages.empty());  // hovering over a row never raises an error box
}

INSTANTIATE_TEST_SUITE_P(Volumes, FatDataIntactTest,
                         ::testing::Values(FatCase{"Fat32", "32", 36u << 20}, FatCase{"Fat16", "16", 40u << 20}),
                         [](const auto& info) { return std::string(info.param.name); });

// NTFS through an ntfs-3g mount: the filler's record exists before the first
// file is deleted, so it takes that file's clusters but not its record.
class NtfsDataIntactTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    for (const char* tool : {"mkntfs", "ntfs-3g", "umount"}) {
      if (!HaveTool(tool)) GTEST_SKIP() << tool << " is not installed (package ntfs-3g)";
    }
    if (!fs::exists("/dev/fuse")) GTEST_SKIP() << "FUSE is not available here (/dev/fuse is missing)";
    ResetEngine();
    ForgetDataIntactCache();
  }
  void TearDown() override {
    if (mounted) RunTool({"umount", mountPoint.string()});
    ResetEngine();
    ForgetDataIntactCache();
  }

  void Write(const fs::path& file, std::size_t bytes, std::uint32_t seed) {
    const std::vector<std::uint8_t> data = SeededBytes(bytes, seed);
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), std::ssize(data));
  }
  // Appends zeros until the volume is full.
  static void FillUp(const fs::path& file) {
    std::ofstream out(file, std::ios::binary | std::ios::app);
    const std::vector<char> block(4096, 0);
    for (int i = 0; i < 1 << 16 && out.write(block.data(), std::ssize(block)).flush(); ++i) {
    }
  }

  TempDir dir;
  fs::path image = dir / "ntfs.img";
  fs::path mountPoint = dir / "mnt";
  bool mounted = false;
};

TEST_P(NtfsDataIntactTest, ReusedClustersAreOverwrittenFreeAndResidentOnesIntact) {
  fs::create_directory(mountPoint);
  MakeSparseFile(image, 8u << 20);
  MustRun({"mkntfs", "-F", "-Q", "-s", GetParam(), image.string()});
  const ToolResult mount = RunTool({"ntfs-3g", image.string(), mountPoint.string()});
  if (mount.status != 0) GTEST_SKIP() << "ntfs-3g cannot mount here (needs root and FUSE): " << mount.output;
  mounted = true;
  const fs::path folder = mountPoint / "dir";
  fs::create_directory(folder);
  Write(folder / "old.bin", kOverwrittenBytes, 1);
  Write(folder / "kept.bin", kIntactBytes, 2);
  Write(folder / "tiny.txt", kResidentBytes, 3);
  Write(folder / "live.bin", kLiveBytes, 4);
  Write(mountPoint / "filler.bin", 0, 5);
  ::sync();
  fs::remove(folder / "old.bin");
  fs::remove(folder / "tiny.txt");
  FillUp(mountPoint / "filler.bin");
  fs::remove(folder / "kept.bin");
  ASSERT_EQ(RunTool({"umount", mountPoint.string()}).status, 0);
  mounted = false;

  ASSERT_NO_FATAL_FAILURE(Scan(image));
  const NODE* overwritten = FileOfSize(session.itemRoot, kOverwrittenBytes);
  const NODE* intact = FileOfSize(session.itemRoot, kIntactBytes);
  const NODE* resident = FileOfSize(session.itemRoot, kResidentBytes);
  ASSERT_NE(overwritten, nullptr);
  ASSERT_NE(intact, nullptr);
  ASSERT_NE(resident, nullptr);
  EXPECT_EQ(JudgeDataIntact(*overwritten), DATA_OVERWRITTEN);
  EXPECT_EQ(JudgeDataIntact(*intact), DATA_INTACT);
  EXPECT_EQ(JudgeDataIntact(*resident), DATA_INTACT);

  // New files made since the scan take the free records; the data those
  // records pointed at is then beyond reach.
  ASSERT_EQ(RunTool({"ntfs-3g", image.string(), mountPoint.string()}).status, 0);
  mounted = true;
  for (const char* name : {"new1", "new2", "new3"}) Write(mountPoint / name, 0, 6);
  ASSERT_EQ(RunTool({"umount", mountPoint.string()}).status, 0);
  mounted = false;
  ForgetDataIntactCache();
  EXPECT_EQ(JudgeDataIntact(*intact), DATA_OVERWRITTEN);
  EXPECT_EQ(JudgeDataIntact(*resident), DATA_OVERWRITTEN);
}

INSTANTIATE_TEST_SUITE_P(SectorSizes, NtfsDataIntactTest, ::testing::Values("512", "4096"),
                         [](const auto& info) { return std::string("Sector") + info.param; });

}  // namespace
