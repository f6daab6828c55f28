// Cluster arithmetic and FAT chain walks over volumes built in memory.
#include <gtest/gtest.h>

#include "engine/scan/fat_chain.h"
#include "engine/session/session.h"
#include "engine/session/source_open.h"
#include "tests/engine/scan/fat_test_volume.h"

namespace {

using Chain = std::vector<std::uint32_t>;

// The tests below read session.volume after each Mount, so TearDown resets the engine and no test
// sees the previous test's volume.
class FatChainTest : public ::testing::Test {
 protected:
  void TearDown() override { ResetEngine(); }
};

// The root size comes from the byte count, not a fixed sector count: 32 sectors of 512 bytes hold
// 512 entries of 32 bytes, and the same 512 entries fill only 4 sectors of 4096 bytes. FAT12's 14
// sectors hold a floppy's 224 entries, and FAT32 keeps its root in clusters, so it has 0.
TEST_F(FatChainTest, ClusterSectorsFollowTheRealRootSize) {
  struct Case {
    FileSystemKind kind;
    std::uint16_t bytesPerSector;
    std::uint32_t rootSectors;
  };
  for (Case c : {Case{FS_FAT16, 512, 32}, Case{FS_FAT16, 4096, 4}, Case{FS_FAT16, 2048, 8}, Case{FS_FAT32, 512, 0},
                 Case{FS_FAT12, 512, 14}}) {
    FatTestVolume volume(c.kind, c.bytesPerSector);
    volume.Mount();
    const VOLUMEGEOMETRY& geometry = session.volume->Geometry();
    ASSERT_EQ(geometry.fileSystemKind, c.kind);
    EXPECT_EQ(FatRootDirectorySectors(geometry), c.rootSectors) << c.bytesPerSector;
    // Clusters 2 and 3 are the first two data clusters, and 1000 is far into the data area; each
    // is compared with where the builder itself placed it.
    for (std::uint32_t cluster : {2u, 3u, 1000u}) {
      EXPECT_EQ(FatClusterToSector(geometry, cluster), volume.ClusterSector(cluster)) << c.bytesPerSector << " " << cluster;
    }
    EXPECT_EQ(FatClusterBytes(geometry), volume.ClusterBytes());
  }
}

TEST_F(FatChainTest, LimitIsTheSmallerOfFatEntriesAndDataClusters) {
  // FAT32 builder: 1,048,576 sectors, data from sector 2080, 8 per cluster, FATs of 1024 sectors.
  FatTestVolume fat32(FS_FAT32);
  fat32.Mount();
  // Data clusters are numbered from 2, so the limit adds 2 to their count: (1048576 - 2080) / 8 =
  // 130812, plus 2 gives 130814.
  EXPECT_EQ(FatClusterLimit(session.volume->Geometry()), (1048576u - 2080u) / 8u + 2u);
  // FAT16 with 4096-byte sectors: a FAT of 256 sectors holds 524,288 entries,
  // more than the format allows; the data area holds fewer still.
  FatTestVolume fat16(FS_FAT16, 4096);
  fat16.Mount();
  // The integer division drops the partial cluster: 130555 / 4 = 32638, plus 2 gives 32640.
  EXPECT_EQ(FatClusterLimit(session.volume->Geometry()), (131072u - 517u) / 4u + 2u);
}

struct ChainCase {
  const char* what;
  // Only these entries are set in the volume's FAT before it is mounted.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> fat;  // cluster -> entry
  std::uint32_t first;
  Chain expected;
};

void ExpectChains(FileSystemKind kind, const std::vector<ChainCase>& cases) {
  for (const ChainCase& c : cases) {
    // A fresh volume for each case, because the FAT entries must be written before Mount.
    FatTestVolume volume(kind);
    for (auto [cluster, value] : c.fat) volume.SetFatEntry(cluster, value);
    volume.Mount();
    EXPECT_EQ(BuildClusterChain(*session.volume, c.first), c.expected) << c.what;
  }
}

TEST_F(FatChainTest, Fat32ChainsEndAtMarksLoopsAndInvalidClusters) {
  // The limit is one past the highest valid cluster number, so limit - 1 is still followed and
  // limit ends the chain.
  const std::uint32_t limit = (1048576u - 2080u) / 8u + 2u;
  ExpectChains(FS_FAT32, {
      {"plain", {{5, 6}, {6, 9}, {9, 0x0FFFFFFF}}, 5, {5, 6, 9}},
      {"free entry", {{5, 0}}, 5, {5}},
      {"self reference", {{5, 5}}, 5, {5}},
      {"loop to the start", {{5, 6}, {6, 5}}, 5, {5, 6}},
      {"loop to the middle", {{5, 6}, {6, 7}, {7, 8}, {8, 6}}, 5, {5, 6, 7, 8}},
      {"other end mark", {{5, 6}, {6, 0x0FFFFFF8}}, 5, {5, 6}},
      {"bad-cluster mark", {{5, 0x0FFFFFF7}}, 5, {5}},
      {"reserved upper bits", {{5, 0x10000006}, {6, 0x0FFFFFFF}}, 5, {5}},
      {"cluster 1", {{5, 1}}, 5, {5}},
      {"last cluster of the volume", {{5, limit - 1}}, 5, {5, limit - 1}},
      {"beyond the volume", {{5, limit}}, 5, {5}},
      {"first cluster 1 (FAT16 root id)", {}, 1, {}},
      {"first cluster beyond the volume", {}, limit, {}},
  });
}

TEST_F(FatChainTest, Fat16ChainsEndAtEveryMark) {
  ExpectChains(FS_FAT16, {
      {"plain", {{3, 4}, {4, 0xFFFF}}, 3, {3, 4}},
      {"other end mark", {{3, 4}, {4, 0xFFF8}}, 3, {3, 4}},
      {"bad-cluster mark", {{3, 0xFFF7}}, 3, {3}},
      {"loop", {{3, 4}, {4, 3}}, 3, {3, 4}},
  });
}

// FAT12 packs two entries into three bytes, so every other entry shares a
// byte with its neighbour, and entry 341 straddles the FAT's first two
// sectors (bytes 511 and 512).
TEST_F(FatChainTest, Fat12ChainsReadPackedEntriesAcrossSectorsAndEndAtEveryMark) {
  // The 2847 data clusters of a 1.44 MB floppy, plus 2 because numbering starts at 2.
  const std::uint32_t limit = 2847 + 2;  // the floppy's data clusters
  ExpectChains(FS_FAT12, {
      {"plain, odd and even entries", {{3, 4}, {4, 5}, {5, 0xFFF}}, 3, {3, 4, 5}},
      {"across the sector boundary", {{340, 341}, {341, 342}, {342, 900}, {900, 0xFF8}}, 340, {340, 341, 342, 900}},
      {"bad-cluster mark", {{3, 0xFF7}}, 3, {3}},
      {"loop", {{7, 8}, {8, 7}}, 7, {7, 8}},
      {"free entry", {{9, 0}}, 9, {9}},
      {"last cluster of the volume", {{5, limit - 1}}, 5, {5, limit - 1}},
      {"beyond the volume", {{5, limit}}, 5, {5}},
  });
  FatTestVolume volume(FS_FAT12);
  volume.Mount();
  EXPECT_EQ(FatClusterLimit(session.volume->Geometry()), limit);
}

TEST_F(FatChainTest, LongLoopIsCutAndChainNeverOutgrowsTheVolume) {
  FatTestVolume volume(FS_FAT16);
  const std::uint32_t length = 5000;
  for (std::uint32_t c = 2; c < 2 + length; ++c) volume.SetFatEntry(c, c + 1);
  // The last cluster points back to 1000, which is already in the chain. The walk stops there, so
  // the chain holds clusters 2 through 5002: length + 1 = 5001 entries.
  volume.SetFatEntry(2 + length, 1000);  // back into the middle
  volume.Mount();
  const Chain chain = BuildClusterChain(*session.volume, 2);
  ASSERT_EQ(chain.size(), length + 1);
  EXPECT_EQ(chain.back(), 2 + length);
  EXPECT_LE(chain.size(), FatClusterLimit(session.volume->Geometry()) - 2);
}

}  // namespace
