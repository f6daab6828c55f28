// Files written for small trees, compared byte for byte with files spelled out
// field by field, then read back and written again.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/session/session_scan_info.h"
#include "engine/session/session.h"
#include "engine/volume/item_tree.h"
#include "engine/session/source_open.h"
#include "engine/volume/wide_text.h"
#include "tests/engine/scaninfo/scan_info_fixtures.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/recording_host.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tools.h"

namespace {

// Parameterised by a fixture factory, so each test builds its tree fresh.
class ScanInfoFormatTest : public ::testing::TestWithParam<ScanFixture (*)()> {
 protected:
  TempDir dir;
  RecordingHost host;
  EngineSession bound{host};  // last: released before the members above
};

// Writes the installed tree and compares it with the hand-spelled bytes, loads the file into a
// reset engine and checks the tree and volume record, then writes again and expects identical
// bytes.
TEST_P(ScanInfoFormatTest, WritesTheLayoutAndReadsItBackUnchanged) {
  ScanFixture fixture = GetParam()();
  Install(fixture);
  auto first = (dir / "first.qvs").string();
  std::string failure;
  // A return of 1 means the save succeeded; otherwise failure holds the reason, which is printed
  // with the assertion.
  ASSERT_EQ(SaveScanInfo(first, &failure), 1) << failure;
  std::vector<std::uint8_t> written = ReadWholeFile(first);
  EXPECT_EQ(written, WithTimes(fixture));
  // No .partial file may remain beside the written one.
  EXPECT_FALSE(std::filesystem::exists(first + ".partial"));

  bool withLocations = SessionVolumeInfo().fileSystemKind != FS_FAT16;  // FAT files are found by their first cluster
  // Taken before ResetEngine so that the loaded tree can be compared with the one that was saved.
  std::string before = DumpTree(session.itemRoot, withLocations);
  VOLUMEINFO volume = SessionVolumeInfo();
  ResetEngine();
  ASSERT_EQ(LoadScanInfo(first, &failure), 1) << failure;
  ASSERT_NE(session.itemRoot, nullptr);
  // The sources named here do not exist, so the loaded record stays as it was saved.
  EXPECT_FALSE(session.device.IsOpen());
  EXPECT_EQ(session.sourceName, fixture.sourceName);
  // The volume record was copied before the reset; a comparison result of 0 means the loaded
  // record equals it.
  EXPECT_EQ(CompareWithSessionVolumeInfo(volume), 0);
  EXPECT_EQ(DumpTree(session.itemRoot), before);

  auto second = (dir / "second.qvs").string();
  ASSERT_EQ(SaveScanInfo(second, &failure), 1) << failure;
  // A second save of the loaded tree must match the first file byte for byte, times block
  // included.
  EXPECT_EQ(ReadWholeFile(second), written);
}

// The parameter is a function taking no arguments, while NtfsFixture takes a marker value, so a
// lambda wraps it; the unary + converts that lambda to a function pointer.
INSTANTIATE_TEST_SUITE_P(Trees, ScanInfoFormatTest,
                         ::testing::Values(&RootOnlyFixture, &FatFixture, +[] { return NtfsFixture(); }, &CarvedFixture));

class ScanInfoSaveTest : public ScanInfoFormatTest {};

// A FAT save drops locations but keeps the tree's shape, parent links and check marks.
TEST_F(ScanInfoSaveTest, FatTreeKeepsEverythingButLocations) {
  ScanFixture fixture = FatFixture();
  Install(fixture);
  auto path = (dir / "fat.qvs").string();
  ASSERT_EQ(SaveScanInfo(path), 1);
  ResetEngine();
  ASSERT_EQ(LoadScanInfo(path), 1);
  // The root's first child is DCIM, whose first child is the photo.
  NODE* photo = session.itemRoot->child->child;
  ASSERT_NE(photo, nullptr);
  EXPECT_EQ(photo->name, u"IMG_0001.JPG");
  EXPECT_EQ(photo->locations, nullptr);
  EXPECT_EQ(photo->parent, session.itemRoot->child);
  // DCIM's next sibling is notes.txt, the node whose check mark was set.
  EXPECT_EQ(session.itemRoot->child->next->checked, 1);
}

TEST_F(ScanInfoSaveTest, FailedWriteKeepsTheEarlierFileAndLeavesNothingElse) {
  auto path = (dir / "scan.qvs").string();
  WriteWholeFile(path, {1, 2, 3, 4});
  ScanFixture fixture = NtfsFixture();
  Install(fixture);
  std::string failure;
  {
    // Caps file size at 100 bytes within this scope, so the NTFS fixture's file cannot be written
    // in full.
    FileSizeLimit limit(100);
    EXPECT_EQ(SaveScanInfo(path, &failure), 0);
  }
  EXPECT_NE(failure.find("File too large"), std::string::npos) << failure;
  // The earlier four-byte file must be left as it was.
  EXPECT_EQ(ReadWholeFile(path), (std::vector<std::uint8_t>{1, 2, 3, 4}));
  EXPECT_FALSE(std::filesystem::exists(path + ".partial"));

  // A path inside a folder that does not exist fails with the system's error text.
  EXPECT_EQ(SaveScanInfo((dir / "missing/scan.qvs").string(), &failure), 0);
  EXPECT_NE(failure.find("No such file or directory"), std::string::npos) << failure;
  ASSERT_EQ(SaveScanInfo(path, &failure), 1) << failure;  // and an existing file is replaced once all is written
  EXPECT_EQ(ReadWholeFile(path), WithTimes(fixture));
}

TEST_F(ScanInfoSaveTest, OverlongNameIsCutSoTheFileStaysLoadable) {
  ScanFixture fixture = RootOnlyFixture();
  NODE* file = AppendChild(fixture.root, u"x", 0, 9);
  file->name.assign(300, u'n');  // past what SetNodeName allows
  Install(fixture);
  auto path = (dir / "long.qvs").string();
  ASSERT_EQ(SaveScanInfo(path), 1);
  std::string failure;
  ASSERT_EQ(LoadScanInfo(path, &failure), 1) << failure;
  // The 300-unit name is saved cut to MAX_NAME_LENGTH units.
  EXPECT_EQ(session.itemRoot->child->name, std::u16string(MAX_NAME_LENGTH, u'n'));
}

TEST_F(ScanInfoSaveTest, NeverReplacesTheSource) {
  auto source = dir / "card.img";
  std::vector<std::uint8_t> bytes = SeededBytes(4096, 5);
  WriteWholeFile(source, bytes);
  // The hard link and the path through . name the same file as the source with different path
  // text; each of them must be refused.
  std::filesystem::create_hard_link(source, dir / "link.img");
  ScanFixture fixture = CarvedFixture();
  fixture.sourceName = Utf8ToUtf16(source.string());
  Install(fixture);
  // The check knows the source by the descriptor it was opened on.
  ASSERT_TRUE(OpenSessionDevice(source.string()));
  for (const auto& path : {source, dir / "link.img", dir / "." / "card.img"}) {
    std::string failure;
    EXPECT_EQ(SaveScanInfo(path.string(), &failure), 0) << path;
    EXPECT_NE(failure.find("source"), std::string::npos) << failure;
  }
  // The source's bytes are unchanged after all three refused saves.
  EXPECT_EQ(ReadWholeFile(source), bytes);
}

// With no tree installed, saving fails with a message and creates no file.
TEST_F(ScanInfoSaveTest, NothingToSave) {
  std::string failure;
  EXPECT_EQ(SaveScanInfo((dir / "empty.qvs").string(), &failure), 0);
  EXPECT_FALSE(failure.empty());
  EXPECT_FALSE(std::filesystem::exists(dir / "empty.qvs"));
}

}  // namespace
