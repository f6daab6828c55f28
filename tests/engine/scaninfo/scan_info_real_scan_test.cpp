// Real scans of volumes made by the formatting tools, saved and loaded again:
// the loaded tree, check marks included, is the scanned one, and the source
// opens again as it was.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/driver/scan_driver.h"
#include "engine/session/session_scan_info.h"
#include "engine/session/session.h"
#include "engine/session/session_operations.h"
#include "engine/session/source_open.h"
#include "engine/volume/wide_text.h"
#include "tests/engine/scaninfo/scan_info_fixtures.h"
#include "tests/support/deleted_files_volume.h"
#include "tests/support/recording_host.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tools.h"

namespace {

class ScanInfoRealScanTest : public ::testing::Test {
 protected:

  // Opens the image, runs a file-system scan and sets a check mark, then saves, resets and loads.
  // After the load it expects the source reopened under the same name, the same volume record and
  // the same tree dump, locations included.
  void ScanSaveLoad(const std::filesystem::path& volume) {
    ASSERT_EQ(EngineSession::OpenImage(volume), 1);
    session.runFlag.store(1);
    ScanVolume(SCAN_FILE_SYSTEM);
    session.runFlag.store(0);
    ASSERT_NE(session.itemRoot, nullptr);
    ASSERT_GT(CountFiles(session.itemRoot), 0u) << "the scan found none of the deleted files";
    // Sets a check mark so that the dump compared after loading includes one.
    session.itemRoot->child->checked = 1;
    std::string scanned = DumpTree(session.itemRoot);
    VOLUMEINFO volumeInfo = SessionVolumeInfo();
    auto path = (dir / "scan.qvs").string();
    std::string failure;
    ASSERT_EQ(SaveScanInfo(path, &failure), 1) << failure;
    ResetEngine();
    ASSERT_EQ(LoadScanInfo(path, &failure), 1) << failure;
    // Unlike the fixture sources, this image exists, so loading is expected to reopen it.
    EXPECT_TRUE(session.device.IsOpen());
    EXPECT_EQ(session.sourceName, Utf8ToUtf16(volume.string()));
    EXPECT_EQ(CompareWithSessionVolumeInfo(volumeInfo), 0);
    EXPECT_EQ(DumpTree(session.itemRoot), scanned);
  }

  TempDir dir;
  RecordingHost host;
  EngineSession bound{host};  // last: released before the members above
};

TEST_F(ScanInfoRealScanTest, FatScanSurvivesTheRoundTrip) {
  // Skipped, not failed, when the formatting tools are missing.
  if (!HaveTool("mkfs.vfat") || !HaveTool("mcopy")) GTEST_SKIP() << "needs dosfstools and mtools";
  auto volume = dir / "fat16.img";
  MakeFatWithDeletedFiles(volume, dir.path());
  ScanSaveLoad(volume);
}

TEST_F(ScanInfoRealScanTest, NtfsScanSurvivesTheRoundTrip) {
  auto volume = dir / "ntfs.img";
  std::string why = MakeNtfsWithDeletedFiles(volume, dir.path());
  // A non-empty string from MakeNtfsWithDeletedFiles is the reason the image could not be made,
  // and the test is then skipped.
  if (!why.empty()) GTEST_SKIP() << why;
  ScanSaveLoad(volume);
}

}  // namespace
