// Directories no writer leaves, built into a fresh mkfs.exfat volume: folders
// that lead back to a folder already read, a FAT chain that loops, items
// whose first cluster lies beyond the heap, and a directory cluster that
// cannot be read. The walk must end, list each item once, and go on past
// what it cannot use.
#include <gtest/gtest.h>

#include "engine/exfat/exfat_layout.h"
#include "engine/exfat/exfat_scan.h"
#include "engine/volume/item_tree.h"
#include "platform/faulty_source.h"
#include "platform/memory_source.h"
#include "tests/engine/exfat/exfat_test_image.h"
#include "tests/engine/scan/fat_test_volume.h"

namespace {

class ExfatDamagedDirectoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!v_.Made()) GTEST_SKIP() << "mkfs.exfat is not installed (package exfatprogs)";
  }
  void TearDown() override { FreeTree(root_); }

  std::map<std::string, const NODE*> Scan(std::unique_ptr<platform::SourceDevice> source) {
    opened_ = OpenExfat(std::move(source));
    EXPECT_NE(opened_.reader, nullptr);
    if (opened_.reader == nullptr) return {};
    root_ = CreateRootAndLost(g_.rootCluster);
    EXPECT_TRUE(ScanExfatVolume(*opened_.reader, root_, nullptr));
    return NodesByPath(root_);
  }

  ExfatBuiltVolume v_;
  const EXFATGEOMETRY& g_ = v_.Geometry();
  OpenedExfat opened_;
  NODE* root_ = nullptr;
};

TEST_F(ExfatDamagedDirectoryTest, CyclesEndAndEveryItemIsListedOnce) {
  v_.AddToRoot(v_.Folder(u"Loop", g_.rootCluster));  // the root again
  v_.AddToRoot(v_.Folder(u"Self", v_.FreeCluster(0)));
  v_.FillCluster(v_.FreeCluster(0), {v_.Folder(u"Back", v_.FreeCluster(0)), v_.DeletedFile(u"inner.txt", v_.FreeCluster(5))});
  v_.AddToRoot(v_.Folder(u"Ring", v_.FreeCluster(1), true));
  v_.FillCluster(v_.FreeCluster(1), {v_.Folder(u"Again", v_.FreeCluster(1), true), v_.DeletedFile(u"ring.txt", v_.FreeCluster(6))});
  // A live folder whose FAT chain runs in a circle over two clusters.
  ExfatSetPlan chained = v_.Folder(u"Chained", v_.FreeCluster(2), false, false);
  chained.dataLength = chained.validDataLength = 10 * g_.ClusterBytes();
  v_.AddToRoot(chained);
  v_.SetFat(v_.FreeCluster(2), v_.FreeCluster(3));
  v_.SetFat(v_.FreeCluster(3), v_.FreeCluster(2));
  v_.FillCluster(v_.FreeCluster(2), {v_.DeletedFile(u"first half.txt", v_.FreeCluster(7))}, true);
  v_.FillCluster(v_.FreeCluster(3), {v_.DeletedFile(u"second half.txt", v_.FreeCluster(8))}, true);
  v_.AddToRoot(v_.DeletedFile(u"top.txt", v_.FreeCluster(9)));

  const auto tree = Scan(std::make_unique<platform::MemorySource>(v_.Image()));
  for (const char* path : {"Loop", "Self/inner.txt", "Self/Back", "Ring/ring.txt", "Ring/Again",
                           "Chained/first half.txt", "Chained/second half.txt", "top.txt"}) {
    EXPECT_EQ(tree.count(path), 1u) << path;
  }
  EXPECT_EQ(tree.at("Loop")->child, nullptr);
  EXPECT_EQ(tree.at("Self/Back")->child, nullptr);
  EXPECT_EQ(tree.at("Ring/Again")->child, nullptr);
  EXPECT_EQ(tree.size(), 8u + 4u);  // Self, Ring, Chained and Lost
}

TEST_F(ExfatDamagedDirectoryTest, ItemsBeyondTheHeapAreLeftOut) {
  const auto beyond = static_cast<std::uint32_t>(g_.ClusterLimit());
  v_.AddToRoot(v_.DeletedFile(u"beyond.bin", beyond + 3));
  v_.AddToRoot(v_.DeletedFile(u"at the limit.bin", beyond));
  v_.AddToRoot(v_.Folder(u"far folder", 0xFFFFFFF0, true));
  v_.AddToRoot(v_.DeletedFile(u"empty.txt", 0, 0));
  v_.AddToRoot(v_.DeletedFile(u"last cluster.bin", beyond - 1, 5000));  // runs past the heap's end

  const auto tree = Scan(std::make_unique<platform::MemorySource>(v_.Image()));
  EXPECT_EQ(tree.count("beyond.bin"), 0u);
  EXPECT_EQ(tree.count("at the limit.bin"), 0u);
  EXPECT_EQ(tree.count("far folder"), 0u);
  EXPECT_EQ(tree.count("empty.txt"), 1u);
  ASSERT_EQ(tree.count("last cluster.bin"), 1u);
  EXPECT_EQ(tree.at("last cluster.bin")->size, 5000u);
}

TEST_F(ExfatDamagedDirectoryTest, AnUnreadableDirectoryIsReportedAndTheScanGoesOn) {
  v_.AddToRoot(v_.Folder(u"Unreadable", v_.FreeCluster(0), true));
  v_.FillCluster(v_.FreeCluster(0), {v_.DeletedFile(u"lost.txt", v_.FreeCluster(5))});
  v_.AddToRoot(v_.Folder(u"Readable", v_.FreeCluster(1), true));
  v_.FillCluster(v_.FreeCluster(1), {v_.DeletedFile(u"found.txt", v_.FreeCluster(6))});

  const std::uint64_t bad = g_.ClusterOffset(v_.FreeCluster(0)) + 512;
  const auto tree = Scan(std::make_unique<platform::FaultySource>(std::make_unique<platform::MemorySource>(v_.Image()),
                                                                  std::vector<platform::ByteRange>{{bad, 512}}));
  EXPECT_EQ(tree.count("Unreadable"), 1u);
  EXPECT_EQ(tree.count("Unreadable/lost.txt"), 0u);
  EXPECT_EQ(tree.count("Readable/found.txt"), 1u);
  // Read on sector by sector, only the bad sector is lost, and the directory ends there.
  const READREPORT& unread = opened_.reader->Unread();
  ASSERT_EQ(unread.Ranges().size(), 1u);
  EXPECT_EQ(unread.Ranges()[0].offset, bad);
  EXPECT_EQ(unread.Ranges()[0].length, 512u);
  EXPECT_EQ(unread.Ranges()[0].error, EIO);
}

}  // namespace
