// Real scans of volumes made by the formatting tools, saved and loaded again:
// the loaded tree, check marks included, is the scanned one, and the source
// opens again as it was.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/scan/scan_driver.h"
#include "engine/scaninfo/scan_info_file.h"
#include "engine/volume/engine_state.h"
#include "engine/volume/sector_source.h"
#include "engine/volume/wide_text.h"
#include "tests/engine/scaninfo/scan_info_fixtures.h"
#include "tests/support/recording_host.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tools.h"

namespace {

std::size_t CountFiles(const NODE* folder) {
  std::size_t files = 0;
  std::vector<const NODE*> pending{folder};
  while (!pending.empty()) {
    const NODE* node = pending.back();
    pending.pop_back();
    for (const NODE* c = node->child; c != nullptr; c = c->next) {
      if (!c->IsFolder()) ++files;
      pending.push_back(c);
    }
  }
  return files;
}

class ScanInfoRealScanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEngine();
    engine.host = &host;
  }
  void TearDown() override {
    ResetEngine();
    engine.host = nullptr;
  }

  void ScanSaveLoad(const std::filesystem::path& volume) {
    ASSERT_EQ(OpenSource(0, SOURCE_IMAGE_FILE, Utf8ToUtf16(volume.string())), 1);
    engine.runFlag.store(1);
    ScanVolume(SCAN_FILE_SYSTEM);
    engine.runFlag.store(0);
    ASSERT_NE(engine.itemRoot, nullptr);
    ASSERT_GT(CountFiles(engine.itemRoot), 0u) << "the scan found none of the deleted files";
    engine.itemRoot->child->checked = 1;
    std::string scanned = DumpTree(engine.itemRoot);
    VOLUMEINFO volumeInfo = engine.volumeInfo;
    auto path = (dir / "scan.qvs").string();
    std::string failure;
    ASSERT_EQ(SaveScanInfo(path, &failure), 1) << failure;
    ResetEngine();
    ASSERT_EQ(LoadScanInfo(path, &failure), 1) << failure;
    EXPECT_NE(engine.hSource, nullptr);
    EXPECT_EQ(engine.sourceName, Utf8ToUtf16(volume.string()));
    EXPECT_EQ(std::memcmp(&engine.volumeInfo, &volumeInfo, sizeof volumeInfo), 0);
    EXPECT_EQ(DumpTree(engine.itemRoot), scanned);
  }

  RecordingHost host;
  TempDir dir;
};

TEST_F(ScanInfoRealScanTest, FatScanSurvivesTheRoundTrip) {
  if (!HaveTool("mkfs.vfat") || !HaveTool("mcopy")) GTEST_SKIP() << "needs dosfstools and mtools";
  auto volume = dir / "fat16.img";
  MakeSparseFile(volume, 32 << 20);
  MustRun({"mkfs.vfat", "-F", "16", volume.string()});
  const std::string image = volume.string();
  MustRun({"mmd", "-i", image, "::DCIM"});
  for (int i = 0; i < 4; ++i) {
    auto file = dir / ("IMG_000" + std::to_string(i) + ".JPG");
    WriteWholeFile(file, SeededBytes(20000 + 3000 * i, i));
    MustRun({"mcopy", "-i", image, file.string(), "::DCIM/" + file.filename().string()});
  }
  MustRun({"mcopy", "-i", image, (dir / "IMG_0000.JPG").string(), "::notes.txt"});
  MustRun({"mdel", "-i", image, "::DCIM/IMG_0001.JPG", "::DCIM/IMG_0003.JPG", "::notes.txt"});
  ScanSaveLoad(volume);
}

TEST_F(ScanInfoRealScanTest, NtfsScanSurvivesTheRoundTrip) {
  if (!HaveTool("mkntfs") || !HaveTool("ntfs-3g")) GTEST_SKIP() << "needs ntfs-3g";
  auto volume = dir / "ntfs.img";
  auto mountPoint = dir / "mnt";
  std::filesystem::create_directory(mountPoint);
  MakeSparseFile(volume, 16 << 20);
  MustRun({"mkntfs", "-F", "-q", "-f", volume.string()});
  if (RunTool({"ntfs-3g", volume.string(), mountPoint.string()}).status != 0) GTEST_SKIP() << "FUSE mounts are not available";
  std::filesystem::create_directory(mountPoint / "Documents");
  for (int i = 0; i < 4; ++i) WriteWholeFile(mountPoint / "Documents" / ("report" + std::to_string(i) + ".doc"), SeededBytes(9000 + 5000 * i, i));
  std::filesystem::remove(mountPoint / "Documents" / "report1.doc");
  std::filesystem::remove(mountPoint / "Documents" / "report2.doc");
  MustRun({"umount", mountPoint.string()});
  ScanSaveLoad(volume);
}

}  // namespace
