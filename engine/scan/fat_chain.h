#pragma once
// Cluster arithmetic of FAT12, FAT16 and FAT32 volumes and the walk along a
// FAT chain. The scan reads directories with it; the extraction reads files.
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "engine/scan/cluster_allocation.h"

#include "engine/volume/source_view.h"
#include "engine/volume/volume.h"
#include "engine/volume/volume_geometry.h"

inline constexpr std::uint32_t FAT_FIRST_CLUSTER = 2;
inline constexpr std::uint32_t FAT_ENTRY_BYTES = 32;  // one directory entry

// Sectors of the fixed root directory of FAT12 and FAT16 (its entries of 32
// bytes in sectors of the volume's size, rounded up); 0 on FAT32, whose root
// is a chain.
std::uint32_t FatRootDirectorySectors(const VOLUMEGEOMETRY& volume);
// Absolute sector where cluster (>= 2) begins.
std::uint64_t FatClusterToSector(const VOLUMEGEOMETRY& volume, std::uint32_t cluster);
// Bytes in one cluster.
std::uint32_t FatClusterBytes(const VOLUMEGEOMETRY& volume);
// One past the highest cluster number that exists on the volume: bounded both
// by the entries of one FAT and by the clusters that fit between the data
// area and the volume's end. Every valid cluster c has 2 <= c < this.
std::uint32_t FatClusterLimit(const VOLUMEGEOMETRY& volume);

// Reads FAT entries one sector at a time and keeps the last sector read, so a
// chain of neighbouring clusters costs one read per FAT sector. A FAT sector
// that cannot be read gives entries of 0 and is added to unread (when given).
class FatEntryReader {
 public:
  FatEntryReader(const Volume& volume, READREPORT* unread);
  // The entry of cluster, all 32 bits on FAT32: a value with its upper four
  // bits set is no valid cluster and ends a chain rather than being folded
  // onto another one.
  std::uint32_t Entry(std::uint32_t cluster);

 private:
  const Volume& volume_;
  READREPORT* unread_;
  std::uint8_t entryBits_;
  // The sectors read last: two on FAT12, whose entries may straddle a
  // sector's end, else one.
  std::vector<std::uint8_t> sector_;
  bool loaded_ = false;
  std::uint64_t loadedSector_ = 0;
};

// The chain that starts at firstCluster, in chain order. The chain ends at the
// first value that is not a valid cluster (0, 1, the end and bad-cluster
// marks, anything at or beyond FatClusterLimit), and before any cluster
// already in it, so a loop in a damaged FAT is cut wherever it leads back to.
// An invalid firstCluster (the FAT16 root's id 1 among them) gives an empty chain.
std::vector<std::uint32_t> BuildClusterChain(const Volume& volume, std::uint32_t firstCluster,
                                             READREPORT* unread = nullptr);

// The FAT as allocation records: a cluster is free when its entry is 0 (the
// four reserved top bits of a FAT32 entry aside). Entries come from entry,
// which gives nothing for an entry that cannot be read.
class FatAllocation final : public ClusterAllocation {
 public:
  using EntryFn = std::function<std::optional<std::uint32_t>(std::uint32_t cluster)>;
  FatAllocation(const VOLUMEGEOMETRY& volume, EntryFn entry);
  // Over a FatEntryReader: an unreadable FAT sector reads as free entries
  // and is added to the reader's unread report.
  FatAllocation(const VOLUMEGEOMETRY& volume, FatEntryReader& reader);

  std::uint32_t FirstCluster() const override { return FAT_FIRST_CLUSTER; }
  std::uint32_t ClusterLimit() const override { return limit_; }
  std::optional<bool> InUse(std::uint32_t cluster) override;

 private:
  std::uint32_t limit_;
  EntryFn entry_;
};

// The chain from firstCluster as BuildClusterChain walks it, with entries
// from entry (an entry that cannot be read ends it), below limit.
std::vector<std::uint32_t> FollowFatChain(std::uint32_t firstCluster, std::uint32_t limit,
                                          const FatAllocation::EntryFn& entry);

// The clusters a read of a FAT item of size bytes whose chain (from
// BuildClusterChain) is chain takes: the chain when its length matches the
// size; else, the chain being cleared (a deleted file) or cut, its first
// cluster, what there is of its chain, and the free clusters after it.
CLUSTERPLAN PlanFatClusters(ClusterAllocation& allocation, const std::vector<std::uint32_t>& chain,
                            std::uint64_t size, std::uint32_t clusterBytes);

// Deleting a folder clears its chain, but a directory usually grew into the
// clusters right after its first one. Returns firstCluster and the clusters
// that follow it on disk, in order, for as long as each is free in the FAT
// (entry 0) and below FatClusterLimit, at most maxClusters in all. Empty when
// firstCluster itself is invalid or not free (its chain still stands, or the
// cluster has been reused).
std::vector<std::uint32_t> FreeClustersFrom(const Volume& volume, std::uint32_t firstCluster,
                                             std::uint32_t maxClusters, READREPORT* unread = nullptr);

// The first cluster from cluster on (itself included) that is free in the
// FAT, looking at most maxSteps clusters ahead; 0 when there is none.
std::uint32_t FirstFreeClusterFrom(const Volume& volume, std::uint32_t cluster, std::uint32_t maxSteps,
                                   READREPORT* unread = nullptr);
