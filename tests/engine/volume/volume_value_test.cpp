// Volumes as values: views of byte ranges, and several volumes open, scanned
// and read at once in one process without sharing anything.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <map>
#include <thread>

#include "engine/filesystems/volume_opening.h"
#include "engine/scan/item_copy.h"
#include "engine/driver/scan_driver.h"
#include "engine/volume/item_tree.h"
#include "engine/volume/operation.h"
#include "engine/volume/source_view.h"
#include "engine/volume/volume.h"
#include "engine/volume/wide_text.h"
#include "platform/faulty_source.h"
#include "platform/memory_source.h"
#include "tests/support/deleted_files_volume.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tools.h"

namespace {

std::vector<std::uint8_t> Counting(std::size_t count) {
  std::vector<std::uint8_t> bytes(count);
  for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(i % 251);
  return bytes;
}

// A partition's view reads exactly its range: offsets count from its start,
// nothing before or after it is handed out, and what cannot be read is
// reported at its offset within the view.
TEST(SourceViewTest, ARangeReadsExactlyItsBytes) {
  const std::vector<std::uint8_t> disk = Counting(8192);
  auto device = std::make_shared<platform::FaultySource>(std::make_shared<platform::MemorySource>(disk),
                                                         std::vector<platform::ByteRange>{{3072, 512}});
  const SourceView whole(device);
  const SourceView partition = whole.Range(2048, 2048);
  EXPECT_EQ(partition.Size(), 2048u);
  EXPECT_EQ(partition.DeviceOffset(), 2048u);

  std::vector<std::uint8_t> buffer(1024, 0xEE);
  EXPECT_TRUE(partition.Read(0, std::span(buffer).first(512)).Clean());
  EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + 512, disk.begin() + 2048));

  // Past the range's end: zeros, never the device's next bytes.
  EXPECT_TRUE(partition.Read(1536, buffer).Clean());
  EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + 512, disk.begin() + 2048 + 1536));
  EXPECT_TRUE(std::all_of(buffer.begin() + 512, buffer.end(), [](std::uint8_t b) { return b == 0; }));

  // The device's bad sector lies at 1024 within the partition.
  const READREPORT report = partition.Read(512, buffer);
  ASSERT_EQ(report.Ranges().size(), 1u);
  EXPECT_EQ(report.Ranges()[0].offset, 1024u);
  EXPECT_EQ(report.Ranges()[0].length, 512u);
  EXPECT_EQ(report.Ranges()[0].error, EIO);
  EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + 512, disk.begin() + 2048 + 512));

  // A range asked for past the device is cut at its end; a range of a range nests.
  EXPECT_EQ(whole.Range(6144, 1 << 20).Size(), 2048u);
  EXPECT_EQ(whole.Range(9000, 10).Size(), 0u);
  const SourceView inner = partition.Range(256, 256);
  EXPECT_TRUE(inner.Read(0, std::span(buffer).first(256)).Clean());
  EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + 256, disk.begin() + 2048 + 256));
}

// Regions a map marks unreadable read as zeros and are reported, also
// without reading.
TEST(SourceViewTest, MappedHolesAreReportedAsUnread) {
  const SourceView view = SourceView(std::make_shared<platform::MemorySource>(Counting(4096)))
                              .WithUnreadMap(std::make_shared<UNREADMAP>(UNREADMAP{{1000, 24}, {3000, 100}}));
  std::vector<std::uint8_t> buffer(2048);
  const READREPORT report = view.Read(512, buffer);
  ASSERT_EQ(report.Ranges().size(), 1u);
  EXPECT_EQ(report.Ranges()[0].offset, 1000u);
  EXPECT_EQ(report.Ranges()[0].length, 24u);
  EXPECT_EQ(view.MappedUnreadBytes(0, 4096), 124u);
  EXPECT_EQ(view.MappedUnreadBytes(1010, 2000), 14u + 10u);
}

std::shared_ptr<Volume> OpenImage(const std::filesystem::path& image) {
  platform::OpenResult opened = platform::OpenSourceDevice(image.string());
  if (opened.device == nullptr) return nullptr;
  return OpenVolumeAt(SourceView(std::shared_ptr<platform::SourceDevice>(std::move(opened.device))), 0);
}

// The deleted files of a tree by name, each with the volume it names.
std::map<std::string, const NODE*> DeletedFiles(const NODE* root) {
  std::map<std::string, const NODE*> files;
  std::vector<const NODE*> pending{root};
  while (!pending.empty()) {
    const NODE* node = pending.back();
    pending.pop_back();
    if (!node->IsFolder() && !node->IsLive() && node->size > 0) files[Utf16ToUtf8(node->name)] = node;
    for (const NODE* child = node->child; child != nullptr; child = child->next) pending.push_back(child);
  }
  return files;
}

bool EveryItemNames(const NODE* root, const Volume* volume) {
  std::vector<const NODE*> pending{root};
  while (!pending.empty()) {
    const NODE* node = pending.back();
    pending.pop_back();
    if (node->volume != volume) return false;
    for (const NODE* child = node->child; child != nullptr; child = child->next) pending.push_back(child);
  }
  return true;
}

// A FAT16 and an NTFS volume, open at once, scanned on two threads at the
// same time, then read item by item in turns: every item keeps to its own
// volume and comes back as it was written.
TEST(VolumeValueTest, TwoVolumesAreScannedAndReadSideBySide) {
  if (!HaveTool("mkfs.vfat") || !HaveTool("mcopy")) GTEST_SKIP() << "needs dosfstools and mtools";
  TempDir dir;
  MakeFatWithDeletedFiles(dir / "fat.img", dir.path());
  const std::string why = MakeNtfsWithDeletedFiles(dir / "ntfs.img", dir.path());
  if (!why.empty()) GTEST_SKIP() << why;
  const std::shared_ptr<Volume> fat = OpenImage(dir / "fat.img");
  const std::shared_ptr<Volume> ntfs = OpenImage(dir / "ntfs.img");
  ASSERT_NE(fat, nullptr);
  ASSERT_NE(ntfs, nullptr);

  std::atomic<int> running{1};
  SilentHost host;
  OPERATION fatScan(running, host);
  OPERATION ntfsScan(running, host);
  NODE* fatTree = nullptr;
  NODE* ntfsTree = nullptr;
  struct TreesFreed {
    NODE*& a;
    NODE*& b;
    ~TreesFreed() {
      FreeTree(a);
      FreeTree(b);
    }
  } freed{fatTree, ntfsTree};
  std::thread first([&] { fatTree = ScanVolumeTree(*fat, fatScan, SCAN_FILE_SYSTEM, {}); });
  std::thread second([&] { ntfsTree = ScanVolumeTree(*ntfs, ntfsScan, SCAN_FILE_SYSTEM, {}); });
  first.join();
  second.join();
  EXPECT_TRUE(EveryItemNames(fatTree, fat.get()));
  EXPECT_TRUE(EveryItemNames(ntfsTree, ntfs.get()));

  // The files as written, by size (each size is written once).
  const std::map<std::uint64_t, std::vector<std::uint8_t>> expected = {
      {23000, SeededBytes(23000, 1)}, {29000, SeededBytes(29000, 3)}, {20000, SeededBytes(20000, 0)},
      {14000, SeededBytes(14000, 1)}, {19000, SeededBytes(19000, 2)},
  };
  std::vector<const NODE*> fatFiles;
  std::vector<const NODE*> ntfsFiles;
  for (const auto& [name, node] : DeletedFiles(fatTree)) fatFiles.push_back(node);
  for (const auto& [name, node] : DeletedFiles(ntfsTree)) ntfsFiles.push_back(node);
  ASSERT_EQ(fatFiles.size(), 3u);
  ASSERT_EQ(ntfsFiles.size(), 2u);
  // In turns: FAT, NTFS, FAT, NTFS, FAT.
  for (std::size_t i = 0; i < fatFiles.size() + ntfsFiles.size(); ++i) {
    const NODE* node = i % 2 == 0 ? fatFiles[i / 2] : ntfsFiles[i / 2];
    MemorySink sink;
    const ITEMCOPY copy = CopyItemData(*node->volume, *node, sink);
    EXPECT_TRUE(copy.unread.Clean());
    ASSERT_EQ(expected.count(node->size), 1u) << Utf16ToUtf8(node->name) << " " << node->size;
    EXPECT_EQ(sink.Bytes(), expected.at(node->size)) << Utf16ToUtf8(node->name);
  }
}

}  // namespace
