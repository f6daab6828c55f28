// Reading a deleted file's data as the extraction does, and judging it, on
// sets and FAT chains built into a fresh volume: a run that ignores the FAT,
// a chain read while it is whole and free, the first cluster (with what is
// left of the chain) and the free clusters after it when it is not, zeros
// past ValidDataLength, and unreadable sectors.
#include <gtest/gtest.h>

#include "engine/exfat/exfat_data.h"
#include "engine/exfat/exfat_scan.h"
#include "engine/scan/item_copy.h"
#include "engine/volume/item_tree.h"
#include "platform/faulty_source.h"
#include "platform/memory_source.h"
#include "tests/engine/exfat/exfat_test_image.h"
#include "tests/engine/scan/fat_test_volume.h"

namespace {

class ExfatDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!v_.Made()) GTEST_SKIP() << "mkfs.exfat is not installed (package exfatprogs)";
    cluster_ = v_.Geometry().ClusterBytes();
    for (std::uint32_t n = 0; n < 8; ++n) v_.FillBytes(v_.FreeCluster(n), static_cast<std::uint8_t>(0xA0 + n));
  }
  void TearDown() override { FreeTree(root_); }

  // Scans the volume (through source, when given) and returns the root's item named name.
  const NODE& Item(const std::string& name, std::unique_ptr<platform::SourceDevice> source = nullptr) {
    opened_ = OpenExfat(source ? std::move(source) : std::make_unique<platform::MemorySource>(v_.Image()));
    EXPECT_NE(opened_.reader, nullptr);
    volume_ = opened_.reader.get();
    root_ = CreateRootAndLost(v_.Geometry().rootCluster);
    ScanExfatVolume(*volume_, root_, nullptr);
    tree_ = NodesByPath(root_);
    EXPECT_EQ(tree_.count(name), 1u) << name;
    return *tree_.at(name);
  }
  const NODE& Rescan(const std::string& name) {
    FreeTree(root_);
    root_ = nullptr;
    return Item(name);
  }
  // The item's bytes as the save copies them, after checking which way they are read.
  std::vector<std::uint8_t> Read(const NODE& node, ExfatDataPath expectedPath) {
    EXPECT_EQ(PlanExfatData(*volume_, ExfatFileDataOf(*volume_, node)).path, expectedPath);
    MemorySink sink;
    const ITEMCOPY copy = CopyItemData(*opened_.volume, node, sink);
    EXPECT_EQ(copy.bytes, node.size);
    EXPECT_TRUE(copy.unread.Clean());
    return sink.Bytes();
  }
  // The bytes clusters n, n2, ... of FreeCluster hold, cut to size.
  std::vector<std::uint8_t> Expected(std::initializer_list<std::uint32_t> clusters, std::uint64_t size) {
    std::vector<std::uint8_t> bytes;
    for (std::uint32_t n : clusters) bytes.insert(bytes.end(), cluster_, static_cast<std::uint8_t>(0xA0 + n));
    bytes.resize(size, 0);
    return bytes;
  }
  DataIntactness Judge(const NODE& node) { return JudgeExfatData(*volume_, ExfatFileDataOf(*volume_, node)); }

  ExfatBuiltVolume v_;
  std::uint32_t cluster_ = 0;
  OpenedExfat opened_;
  EXFATVOLUME* volume_ = nullptr;
  NODE* root_ = nullptr;
  std::map<std::string, const NODE*> tree_;
};

TEST_F(ExfatDataTest, NoFatChainRunIgnoresTheFatAndZerosPastValidData) {
  ExfatSetPlan plan = ExfatBuiltVolume::DeletedFile(u"video.mp4", v_.FreeCluster(1), 3 * cluster_ + 100);
  plan.validDataLength = cluster_ + 7;
  v_.AddToRoot(plan);
  v_.SetFat(v_.FreeCluster(1), v_.FreeCluster(6));  // whatever the FAT holds now
  const NODE& node = Item("video.mp4");
  std::vector<std::uint8_t> expected = Expected({1, 2}, cluster_ + 7);
  expected.resize(node.size, 0);
  EXPECT_EQ(Read(node, ExfatDataPath::NoFatChain), expected);
  EXPECT_EQ(Judge(node), DATA_INTACT);
  v_.SetInUse(v_.FreeCluster(3), true);  // past the valid data: not read, so not judged
  EXPECT_EQ(Judge(Rescan("video.mp4")), DATA_INTACT);
  v_.SetInUse(v_.FreeCluster(2), true);
  EXPECT_EQ(Judge(Rescan("video.mp4")), DATA_OVERWRITTEN);
}

TEST_F(ExfatDataTest, ChainIsFollowedWhileWholeAndFreeElseTheFreeClustersAfterIt) {
  const std::uint64_t size = 2 * cluster_ + 10;
  ExfatSetPlan plan = ExfatBuiltVolume::DeletedFile(u"scattered.jpg", v_.FreeCluster(0), size);
  plan.noFatChain = false;
  v_.AddToRoot(plan);
  v_.SetFat(v_.FreeCluster(0), v_.FreeCluster(5));
  v_.SetFat(v_.FreeCluster(5), v_.FreeCluster(3));
  v_.SetFat(v_.FreeCluster(3), 0xFFFFFFFF);
  EXPECT_EQ(Read(Item("scattered.jpg"), ExfatDataPath::Chain), Expected({0, 5, 3}, size));
  EXPECT_EQ(Judge(*tree_.at("scattered.jpg")), DATA_INTACT);

  struct Break {
    const char* why;
    std::function<void()> apply;
    std::initializer_list<std::uint32_t> read;
    DataIntactness judged;
  };
  const Break breaks[] = {
      {"a chain cluster another file took", [&] { v_.SetInUse(v_.FreeCluster(5), true); }, {0, 1, 2}, DATA_INTACT},
      {"a chain partly surviving", [&] { v_.SetFat(v_.FreeCluster(5), 0xFFFFFFFF); }, {0, 5, 6}, DATA_INTACT},
      {"a chain cleared by the deletion", [&] { v_.SetFat(v_.FreeCluster(0), 0); }, {0, 1, 2}, DATA_INTACT},
      {"a cleared chain around a live cluster",
       [&] {
         v_.SetFat(v_.FreeCluster(0), 0);
         v_.SetInUse(v_.FreeCluster(1), true);
       },
       {0, 2, 3}, DATA_INTACT},
      {"a first cluster another file took",
       [&] {
         v_.SetFat(v_.FreeCluster(0), 0);
         v_.SetInUse(v_.FreeCluster(0), true);
       },
       {0, 1, 2}, DATA_OVERWRITTEN},
  };
  const std::vector<std::uint8_t> image = v_.Image();
  for (const Break& b : breaks) {
    v_.Image() = image;
    b.apply();
    const NODE& node = Rescan("scattered.jpg");
    EXPECT_EQ(Read(node, ExfatDataPath::FreeClusters), Expected(b.read, size)) << b.why;
    EXPECT_EQ(Judge(node), b.judged) << b.why;
  }
}

TEST_F(ExfatDataTest, UnreadableSectorsReadAsZerosAndAreReported) {
  v_.AddToRoot(ExfatBuiltVolume::DeletedFile(u"card.raw", v_.FreeCluster(2), 2 * cluster_));
  const std::uint64_t bad = v_.Geometry().ClusterOffset(v_.FreeCluster(3)) + 1024;
  const NODE& node = Item("card.raw", std::make_unique<platform::FaultySource>(
                                          std::make_unique<platform::MemorySource>(v_.Image()),
                                          std::vector<platform::ByteRange>{{bad, 512}}));
  MemorySink sink;
  const ITEMCOPY copy = CopyItemData(*opened_.volume, node, sink);
  // Only the bad sector is lost: the copy names it by its offset in the file.
  ASSERT_EQ(copy.unread.Ranges().size(), 1u);
  EXPECT_EQ(copy.unread.Ranges()[0].offset, cluster_ + 1024u);
  EXPECT_EQ(copy.unread.Ranges()[0].length, 512u);
  EXPECT_EQ(copy.unread.Ranges()[0].error, EIO);
  std::vector<std::uint8_t> expected = Expected({2, 3}, 2 * cluster_);
  std::fill_n(expected.begin() + cluster_ + 1024, 512, 0);
  EXPECT_EQ(sink.Bytes(), expected);
}

TEST_F(ExfatDataTest, OnlyDeletedFilesWithDataAreJudged) {
  v_.AddToRoot(ExfatBuiltVolume::DeletedFile(u"empty.txt", 0, 0));
  const NODE& empty = Item("empty.txt");
  EXPECT_EQ(Judge(empty), DATA_NOT_JUDGED);
  EXFATFILEDATA live = ExfatFileDataOf(*volume_, empty);
  live = {v_.FreeCluster(0), 10, 10, true, false};
  EXPECT_EQ(JudgeExfatData(*volume_, live), DATA_NOT_JUDGED);
}

}  // namespace
