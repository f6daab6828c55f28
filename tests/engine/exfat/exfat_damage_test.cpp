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
#include "tests/support/temp_dir.h"
#include "tests/support/tools.h"

namespace {

constexpr std::uint16_t kFolder = EXFAT_ATTR_DIRECTORY;

class ExfatDamagedDirectoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveTool("mkfs.exfat")) GTEST_SKIP() << "mkfs.exfat is not installed (package exfatprogs)";
    TempDir dir;
    MakeSparseFile(dir / "v.img", 32ULL << 20);
    MustRun({"mkfs.exfat", "-c", "4K", (dir / "v.img").string()});
    image_ = ReadWholeFile(dir / "v.img");
    platform::MemorySource source(image_);
    const std::unique_ptr<EXFATVOLUME> volume = OpenExfatVolume(source, 0);
    ASSERT_NE(volume, nullptr);
    g_ = volume->Geometry();
    // The root's own entries (label, bitmap, up-case table) come first.
    while (image_[g_.ClusterOffset(g_.rootCluster) + rootEntries_ * EXFAT_ENTRY_BYTES] != 0) ++rootEntries_;
  }

  std::uint32_t FreeCluster(std::uint32_t n) const { return g_.rootCluster + 10 + n; }

  void PutEntries(std::uint64_t offset, const std::vector<ExfatEntry>& entries) {
    const std::vector<std::uint8_t> bytes = JoinEntries(entries);
    std::copy(bytes.begin(), bytes.end(), image_.begin() + static_cast<std::ptrdiff_t>(offset));
  }
  void AddToRoot(const ExfatSetSpec& spec) {
    const std::vector<ExfatEntry> set = BuildExfatSet(spec);
    PutEntries(g_.ClusterOffset(g_.rootCluster) + rootEntries_ * EXFAT_ENTRY_BYTES, set);
    rootEntries_ += set.size();
  }
  // Writes the sets from the cluster's start; full fills the rest with
  // unused entries, so the directory goes on into the next cluster.
  void FillCluster(std::uint32_t cluster, const std::vector<ExfatSetSpec>& specs, bool full = false) {
    std::uint64_t offset = g_.ClusterOffset(cluster);
    for (const ExfatSetSpec& spec : specs) {
      const std::vector<ExfatEntry> set = BuildExfatSet(spec);
      PutEntries(offset, set);
      offset += set.size() * EXFAT_ENTRY_BYTES;
    }
    for (; full && offset < g_.ClusterOffset(cluster) + g_.ClusterBytes(); offset += EXFAT_ENTRY_BYTES) {
      image_[offset] = EXFAT_DELETED_FILE_NAME;
    }
  }
  void SetFat(std::uint32_t cluster, std::uint32_t value) {
    WriteLe<std::uint32_t>(image_, g_.ActiveFatOffset() + 4ULL * cluster, value);
  }
  ExfatSetSpec Folder(const std::u16string& name, std::uint32_t cluster, bool deleted = false, bool noFatChain = true) {
    return {.name = name, .attributes = kFolder, .firstCluster = cluster, .dataLength = g_.ClusterBytes(),
            .validDataLength = g_.ClusterBytes(), .noFatChain = noFatChain, .deleted = deleted};
  }
  static ExfatSetSpec DeletedFile(const std::u16string& name, std::uint32_t cluster, std::uint64_t size = 100) {
    return {.name = name, .firstCluster = cluster, .dataLength = size, .validDataLength = size, .deleted = true};
  }

  std::map<std::string, const NODE*> Scan(platform::SourceDevice& source) {
    volume_ = OpenExfatVolume(source, 0);
    EXPECT_NE(volume_, nullptr);
    if (volume_ == nullptr) return {};
    root_ = ScanExfatVolume(*volume_, nullptr).root;
    return NodesByPath(root_);
  }
  void TearDown() override { FreeTree(root_); }

  std::vector<std::uint8_t> image_;
  EXFATGEOMETRY g_;
  std::size_t rootEntries_ = 0;
  std::unique_ptr<EXFATVOLUME> volume_;
  NODE* root_ = nullptr;
};

TEST_F(ExfatDamagedDirectoryTest, CyclesEndAndEveryItemIsListedOnce) {
  AddToRoot(Folder(u"Loop", g_.rootCluster));  // the root again
  AddToRoot(Folder(u"Self", FreeCluster(0)));
  FillCluster(FreeCluster(0), {Folder(u"Back", FreeCluster(0)), DeletedFile(u"inner.txt", FreeCluster(5))});
  AddToRoot(Folder(u"Ring", FreeCluster(1), true));
  FillCluster(FreeCluster(1), {Folder(u"Again", FreeCluster(1), true), DeletedFile(u"ring.txt", FreeCluster(6))});
  // A live folder whose FAT chain runs in a circle over two clusters.
  ExfatSetSpec chained = Folder(u"Chained", FreeCluster(2), false, false);
  chained.dataLength = chained.validDataLength = 10 * g_.ClusterBytes();
  AddToRoot(chained);
  SetFat(FreeCluster(2), FreeCluster(3));
  SetFat(FreeCluster(3), FreeCluster(2));
  FillCluster(FreeCluster(2), {DeletedFile(u"first half.txt", FreeCluster(7))}, true);
  FillCluster(FreeCluster(3), {DeletedFile(u"second half.txt", FreeCluster(8))}, true);
  AddToRoot(DeletedFile(u"top.txt", FreeCluster(9)));

  platform::MemorySource source(image_);
  const auto tree = Scan(source);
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
  AddToRoot(DeletedFile(u"beyond.bin", beyond + 3));
  AddToRoot(DeletedFile(u"at the limit.bin", beyond));
  AddToRoot(Folder(u"far folder", 0xFFFFFFF0, true));
  AddToRoot(DeletedFile(u"empty.txt", 0, 0));
  AddToRoot(DeletedFile(u"last cluster.bin", beyond - 1, 5000));  // runs past the heap's end

  platform::MemorySource source(image_);
  const auto tree = Scan(source);
  EXPECT_EQ(tree.count("beyond.bin"), 0u);
  EXPECT_EQ(tree.count("at the limit.bin"), 0u);
  EXPECT_EQ(tree.count("far folder"), 0u);
  EXPECT_EQ(tree.count("empty.txt"), 1u);
  ASSERT_EQ(tree.count("last cluster.bin"), 1u);
  EXPECT_EQ(tree.at("last cluster.bin")->size, 5000u);
}

TEST_F(ExfatDamagedDirectoryTest, AnUnreadableDirectoryIsReportedAndTheScanGoesOn) {
  AddToRoot(Folder(u"Unreadable", FreeCluster(0), true));
  FillCluster(FreeCluster(0), {DeletedFile(u"lost.txt", FreeCluster(5))});
  AddToRoot(Folder(u"Readable", FreeCluster(1), true));
  FillCluster(FreeCluster(1), {DeletedFile(u"found.txt", FreeCluster(6))});

  const std::uint64_t bad = g_.ClusterOffset(FreeCluster(0)) + 512;
  platform::FaultySource source(std::make_unique<platform::MemorySource>(image_),
                                {platform::ByteRange{bad, 512}});
  const auto tree = Scan(source);
  EXPECT_EQ(tree.count("Unreadable"), 1u);
  EXPECT_EQ(tree.count("Unreadable/lost.txt"), 0u);
  EXPECT_EQ(tree.count("Readable/found.txt"), 1u);
  ASSERT_EQ(volume_->Unread().size(), 1u);
  EXPECT_EQ(volume_->Unread()[0].offset, g_.ClusterOffset(FreeCluster(0)));
  EXPECT_EQ(volume_->Unread()[0].error, EIO);
}

}  // namespace
