#include "engine/scan/fat_chain.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "engine/volume/byte_reader.h"
#include "engine/volume/engine_state.h"
#include "engine/volume/sector_source.h"

namespace {

bool IsFat16() { return engine.volumeInfo.fileSystemKind == FS_FAT16; }

std::uint32_t FatEntrySize() { return IsFat16() ? 2 : 4; }

// The highest cluster numbers the formats allow; above them lie the bad and
// end-of-chain marks.
constexpr std::uint64_t kFat16MaxCluster = 0xFFF6;
constexpr std::uint64_t kFat32MaxCluster = 0x0FFFFFF6;

// Reads FAT entries one sector at a time and keeps the last sector read, so a
// chain of neighbouring clusters costs one read per FAT sector.
class FatSectorCache {
 public:
  FatSectorCache() : sector_(engine.volumeInfo.bytesPerSector) {}

  std::uint32_t Entry(std::uint32_t cluster) {
    const std::uint32_t entrySize = FatEntrySize();
    const std::uint32_t perSector = engine.volumeInfo.bytesPerSector / entrySize;
    const std::uint64_t sector = engine.volumeInfo.fat1Sector + cluster / perSector;
    if (!loaded_ || sector != loadedSector_) {
      ReadSectors(sector_.data(), static_cast<std::uint32_t>(sector_.size()), sector);
      loaded_ = true;
      loadedSector_ = sector;
    }
    const std::size_t offset = static_cast<std::size_t>(cluster % perSector) * entrySize;
    // All 32 bits on FAT32: a value with its upper four bits set is no valid
    // cluster and ends the chain rather than being folded onto another one.
    return entrySize == 2 ? Le16(sector_, offset) : Le32(sector_, offset);
  }

 private:
  std::vector<std::uint8_t> sector_;
  bool loaded_ = false;
  std::uint64_t loadedSector_ = 0;
};

bool IsValidCluster(std::uint32_t cluster, std::uint32_t limit) {
  return cluster >= FAT_FIRST_CLUSTER && cluster < limit;
}

}  // namespace

std::uint32_t FatRootDirectorySectors() {
  const std::uint32_t bytesPerSector = engine.volumeInfo.bytesPerSector;
  if (!IsFat16() || bytesPerSector == 0) return 0;
  return (FAT16_ROOT_ENTRIES * FAT_ENTRY_BYTES + bytesPerSector - 1) / bytesPerSector;
}

std::uint64_t FatClusterToSector(std::uint32_t cluster) {
  const VOLUMEINFO& v = engine.volumeInfo;
  const std::uint64_t index = cluster >= FAT_FIRST_CLUSTER ? cluster - FAT_FIRST_CLUSTER : 0;
  return v.dataSector + FatRootDirectorySectors() + index * v.sectorsPerCluster;
}

std::uint32_t FatClusterBytes() {
  return static_cast<std::uint32_t>(engine.volumeInfo.bytesPerSector) * engine.volumeInfo.sectorsPerCluster;
}

std::uint32_t FatClusterLimit() {
  const VOLUMEINFO& v = engine.volumeInfo;
  if (v.sectorsPerCluster == 0 || v.bytesPerSector == 0 || v.dataSector <= v.fat1Sector) return 0;
  // The two FATs lie back to back, so one FAT's full size is half the gap;
  // sectorsPerFat itself holds only the low 16 bits on FAT32.
  const std::uint64_t fatSectors = (v.dataSector - v.fat1Sector) / 2;
  const std::uint64_t fatEntries = fatSectors * v.bytesPerSector / FatEntrySize();
  const std::uint64_t firstClusterSector = FatClusterToSector(FAT_FIRST_CLUSTER);
  const std::uint64_t volumeEnd = v.volumeStartSector + v.totalSectors;
  const std::uint64_t dataClusters =
      volumeEnd > firstClusterSector ? (volumeEnd - firstClusterSector) / v.sectorsPerCluster : 0;
  const std::uint64_t formatLimit = (IsFat16() ? kFat16MaxCluster : kFat32MaxCluster) + 1;
  return static_cast<std::uint32_t>(std::min({fatEntries, dataClusters + FAT_FIRST_CLUSTER, formatLimit}));
}

int BuildClusterChain(std::uint32_t firstCluster) {
  std::vector<std::uint32_t>& chain = engine.clusterChain;
  chain.clear();
  const std::uint32_t limit = FatClusterLimit();
  if (!IsValidCluster(firstCluster, limit)) return 1;
  FatSectorCache fat;
  std::unordered_set<std::uint32_t> seen{firstCluster};
  chain.push_back(firstCluster);
  // Each pass adds a cluster not seen before, all below limit, so the walk
  // ends after at most limit - 2 steps whatever the FAT holds.
  for (std::uint32_t next = fat.Entry(firstCluster); IsValidCluster(next, limit); next = fat.Entry(next)) {
    if (!seen.insert(next).second) break;
    chain.push_back(next);
  }
  return 1;
}

std::vector<std::uint32_t> FreeClustersFrom(std::uint32_t firstCluster, std::uint32_t maxClusters) {
  std::vector<std::uint32_t> clusters;
  const std::uint32_t limit = FatClusterLimit();
  FatSectorCache fat;
  for (std::uint32_t cluster = firstCluster;
       clusters.size() < maxClusters && IsValidCluster(cluster, limit) && fat.Entry(cluster) == 0; ++cluster) {
    clusters.push_back(cluster);
  }
  return clusters;
}

std::uint32_t FirstFreeClusterFrom(std::uint32_t cluster, std::uint32_t maxSteps) {
  const std::uint32_t limit = FatClusterLimit();
  FatSectorCache fat;
  for (std::uint32_t step = 0; step < maxSteps && IsValidCluster(cluster, limit); ++step, ++cluster) {
    if (fat.Entry(cluster) == 0) return cluster;
  }
  return 0;
}
