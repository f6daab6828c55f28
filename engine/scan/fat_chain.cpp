/*
 * Works out where clusters of a FAT12, FAT16 or FAT32 volume lie and how many exist, then follows
 * and scans the FAT through those numbers. FatClusterLimit bounds every walk and scan, so a
 * damaged entry can never send a read past the FAT or the volume. FatEntryReader supplies entries
 * to FollowFatChain directly, or to FatAllocation, which turns them into free or in-use answers.
 * BuildClusterChain, FreeClustersFrom and FirstFreeClusterFrom each build their own reader, so its
 * cached sector lasts only for one call.
 */
#include "engine/scan/fat_chain.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "engine/scan/fat_entry.h"
#include "engine/scan/fat_variant.h"
#include "engine/volume/byte_reader.h"

namespace {

// Clusters 0 and 1 are reserved, so numbering starts at 2. A limit of 0 makes every cluster
// invalid.
bool IsValidCluster(std::uint32_t cluster, std::uint32_t limit) {
  return cluster >= FAT_FIRST_CLUSTER && cluster < limit;
}

}  // namespace

// The size is rounded up to whole sectors, e.g. 512 entries of 32 bytes in 512-byte sectors give
// 32 sectors. A sector size of 0 returns 0 before the division.
std::uint32_t FatRootDirectorySectors(const VOLUMEGEOMETRY& v) {
  const std::uint32_t bytesPerSector = v.bytesPerSector;
  if (!FatVariantOf(v).fixedRoot || bytesPerSector == 0) return 0;
  const std::uint32_t entries = v.rootEntries != 0 ? v.rootEntries : FAT_DEFAULT_ROOT_ENTRIES;
  return (entries * FAT_ENTRY_BYTES + bytesPerSector - 1) / bytesPerSector;
}

// Data clusters begin after the fixed root. With dataSector 100, 32 root sectors and 4 sectors per
// cluster, cluster 5 maps to 100 + 32 + 3*4 = 144. Clusters below 2 map to cluster 2's sector.
std::uint64_t FatClusterToSector(const VOLUMEGEOMETRY& v, std::uint32_t cluster) {
  const std::uint64_t index = cluster >= FAT_FIRST_CLUSTER ? cluster - FAT_FIRST_CLUSTER : 0;
  return v.dataSector + FatRootDirectorySectors(v) + index * v.sectorsPerCluster;
}

std::uint32_t FatClusterBytes(const VOLUMEGEOMETRY& v) {
  return static_cast<std::uint32_t>(v.bytesPerSector) * v.sectorsPerCluster;
}

// Unusable geometry returns 0, so every later walk yields nothing. Otherwise the smallest of three
// bounds wins. For example, a FAT16 gap of 200 sectors of 512 bytes gives 100 sectors, that is
// 25600 entries.
std::uint32_t FatClusterLimit(const VOLUMEGEOMETRY& v) {
  if (v.sectorsPerCluster == 0 || v.bytesPerSector == 0 || v.dataSector <= v.fat1Sector) return 0;
  // The two FATs lie back to back, so one FAT's full size is half the gap;
  // a stored record holds only the low 16 bits of sectorsPerFat on FAT32.
  const std::uint64_t fatSectors = (v.dataSector - v.fat1Sector) / 2;
  const std::uint8_t bits = FatVariantOf(v).entryBits;
  const std::uint64_t fatEntries = fatSectors * v.bytesPerSector * 8 / bits;
  const std::uint64_t firstClusterSector = FatClusterToSector(v, FAT_FIRST_CLUSTER);
  const std::uint64_t volumeEnd = v.EndSector();
  const std::uint64_t dataClusters =
      volumeEnd > firstClusterSector ? (volumeEnd - firstClusterSector) / v.sectorsPerCluster : 0;
  const std::uint64_t formatLimit = std::uint64_t{FatMaxClusterValue(bits)} + 1;
  return static_cast<std::uint32_t>(std::min({fatEntries, dataClusters + FAT_FIRST_CLUSTER, formatLimit}));
}

// FAT12 entries take 12 bits and may cross a sector boundary, so two sectors are buffered.
FatEntryReader::FatEntryReader(const Volume& volume, READREPORT* unread)
    : volume_(volume),
      unread_(unread),
      entryBits_(FatVariantOf(volume.Geometry()).entryBits),
      sector_(std::size_t{volume.SectorBytes()} * (entryBits_ == 12 ? 2 : 1)) {}

// A read happens only when the entry's sector differs from the cached one. A failed read still
// becomes the cached sector, so its report is appended once per move onto it. An entry that cannot
// be decoded reads as 0, meaning free.
std::uint32_t FatEntryReader::Entry(std::uint32_t cluster) {
  const std::uint64_t sectorBytes = volume_.SectorBytes();
  const std::uint64_t offset = FatEntryOffset(entryBits_, cluster);
  const std::uint64_t sector = volume_.Geometry().fat1Sector + offset / sectorBytes;
  if (!loaded_ || sector != loadedSector_) {
    READREPORT report = volume_.ReadSectors(sector_, sector);
    if (unread_ != nullptr) unread_->Append(report);
    loaded_ = true;
    loadedSector_ = sector;
  }
  return ReadFatEntryAt(sector_, static_cast<std::size_t>(offset % sectorBytes), entryBits_, cluster).value_or(0);
}

std::vector<std::uint32_t> FollowFatChain(std::uint32_t firstCluster, std::uint32_t limit,
                                          const FatAllocation::EntryFn& entry) {
  std::vector<std::uint32_t> chain;
  if (!IsValidCluster(firstCluster, limit)) return chain;
  std::unordered_set<std::uint32_t> seen{firstCluster};
  chain.push_back(firstCluster);
  // Each pass adds a cluster not seen before, all below limit, so the walk
  // ends after at most limit - 2 steps whatever the FAT holds.
  for (std::optional<std::uint32_t> next = entry(firstCluster); next && IsValidCluster(*next, limit);
       next = entry(*next)) {
    // A repeat ends the walk before the cluster is added again, e.g. 5 → 6 → 5 gives {5, 6}.
    if (!seen.insert(*next).second) break;
    chain.push_back(*next);
  }
  return chain;
}

std::vector<std::uint32_t> BuildClusterChain(const Volume& volume, std::uint32_t firstCluster, READREPORT* unread) {
  FatEntryReader fat(volume, unread);
  return FollowFatChain(firstCluster, FatClusterLimit(volume.Geometry()),
                        [&fat](std::uint32_t cluster) { return fat.Entry(cluster); });
}

FatAllocation::FatAllocation(const VOLUMEGEOMETRY& volume, EntryFn entry)
    : limit_(FatClusterLimit(volume)), entry_(std::move(entry)) {}

FatAllocation::FatAllocation(const VOLUMEGEOMETRY& volume, FatEntryReader& reader)
    : FatAllocation(volume, [&reader](std::uint32_t cluster) { return reader.Entry(cluster); }) {}

// The mask ignores FAT32's reserved top four bits. Out-of-range clusters and unreadable entries
// give nullopt, not free.
std::optional<bool> FatAllocation::InUse(std::uint32_t cluster) {
  if (!IsValidCluster(cluster, limit_)) return std::nullopt;
  const std::optional<std::uint32_t> entry = entry_(cluster);
  if (!entry) return std::nullopt;
  return (*entry & 0x0FFFFFFF) != 0;
}

CLUSTERPLAN PlanFatClusters(ClusterAllocation& allocation, const std::vector<std::uint32_t>& chain,
                            std::uint64_t size, std::uint32_t clusterBytes) {
  // The wanted count is the size in whole clusters, e.g. 5000 bytes in 4096-byte clusters need 2.
  // Any mismatch in length hands the plan to PlanFreeClusters.
  const std::uint64_t wanted = clusterBytes == 0 ? 0 : (size + clusterBytes - 1) / clusterBytes;
  if (chain.size() != wanted) return PlanFreeClusters(allocation, chain, wanted);
  CLUSTERPLAN plan;
  for (std::uint32_t c : chain) AddClusters(plan, c, 1);
  return plan;
}

std::vector<std::uint32_t> FreeClustersFrom(const Volume& volume, std::uint32_t firstCluster,
                                            std::uint32_t maxClusters, READREPORT* unread) {
  std::vector<std::uint32_t> clusters;
  FatEntryReader fat(volume, unread);
  FatAllocation allocation(volume.Geometry(), fat);
  // Comparing with false also stops on nullopt, so an unreadable or out-of-range cluster ends the
  // run, as does the first cluster in use.
  for (std::uint32_t cluster = firstCluster;
       clusters.size() < maxClusters && allocation.InUse(cluster) == false; ++cluster) {
    clusters.push_back(cluster);
  }
  return clusters;
}

std::uint32_t FirstFreeClusterFrom(const Volume& volume, std::uint32_t cluster, std::uint32_t maxSteps,
                                   READREPORT* unread) {
  FatEntryReader fat(volume, unread);
  FatAllocation allocation(volume.Geometry(), fat);
  if (!IsValidCluster(cluster, allocation.ClusterLimit())) return 0;
  // The sum is taken in 64 bits so it cannot wrap. It is capped at the limit, and 0 serves as
  // "none" because it is never a valid cluster.
  const std::uint64_t end = std::min<std::uint64_t>(std::uint64_t{cluster} + maxSteps, allocation.ClusterLimit());
  const std::optional<std::uint32_t> free = allocation.NextFree(cluster, static_cast<std::uint32_t>(end));
  return free && *free < end ? *free : 0;
}
