/*
 * Reads an exFAT volume through its Volume, adding the boot sector's device offset to every volume
 * offset, and answers FAT and allocation-bitmap lookups from a cache of 64 KiB chunks. Aligned
 * whole-sector reads go straight to the device; any other read fetches the sectors that cover it,
 * and failures go into unread_ unless quiet. FatEntry and ClusterInUse both go through
 * CachedBytes, which marks each failed sector of a chunk so that lookups in that sector come back
 * empty. ExfatChain walks FatEntry values from a first cluster.
 */
#include "engine/exfat/exfat_volume.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unordered_set>

#include "engine/exfat/exfat_layout.h"
#include "engine/volume/byte_reader.h"

namespace {

// FAT and bitmap bytes are read this many at a time and kept up to a bound.
constexpr std::uint64_t kChunkBytes = 64 * 1024;
constexpr std::size_t kKeptBytesLimit = 16u << 20;

}  // namespace

const EXFATSTATE* ExfatState(const Volume& volume) { return dynamic_cast<const EXFATSTATE*>(volume.State()); }

READREPORT EXFATVOLUME::ReadReport(std::uint64_t offset, std::span<std::uint8_t> buffer) const {
  const std::uint64_t sector = volume_.SectorBytes();
  const std::uint64_t at = state_.volumeOffset + offset;
  if (at % sector == 0 && buffer.size() % sector == 0) return volume_.ReadSectors(buffer, at / sector);
  // A few bytes inside a sector (a directory entry): the sectors that hold them.
  const std::uint64_t first = at / sector;
  // The end is rounded up. For example, 32 bytes at 1000 with 512-byte sectors reads sectors 1 and
  // 2 (1024 bytes) and copies from byte 488 of them.
  const std::uint64_t end = (at + buffer.size() + sector - 1) / sector;
  std::vector<std::uint8_t> whole((end - first) * sector);
  READREPORT report = volume_.ReadSectors(whole, first);
  std::copy_n(whole.begin() + static_cast<std::ptrdiff_t>(at - first * sector), buffer.size(), buffer.begin());
  return report;
}

int EXFATVOLUME::Read(std::uint64_t offset, std::span<std::uint8_t> buffer, bool quiet) {
  const READREPORT report = ReadReport(offset, buffer);
  if (!quiet) unread_.Append(report);
  return report.FirstError();
}

int EXFATVOLUME::ReadCluster(std::uint32_t cluster, std::span<std::uint8_t> buffer, bool quiet) {
  const EXFATGEOMETRY& g = Geometry();
  if (!g.IsHeapCluster(cluster)) return EINVAL;
  // A buffer shorter than a cluster is filled only to its own length. A longer one receives only
  // one cluster, and the rest of it is left untouched.
  return Read(g.ClusterOffset(cluster), buffer.first(std::min<std::size_t>(buffer.size(), g.ClusterBytes())), quiet);
}

const std::uint8_t* EXFATVOLUME::CachedBytes(std::uint64_t regionStart, std::uint64_t regionBytes,
                                             std::uint64_t offset, std::size_t count) {
  const std::uint64_t within = offset - regionStart;
  // Chunks start on 64 KiB steps counted from the region's start. A region at 0x3000 with an
  // offset of 0x13004 gives a chunk at 0x13000.
  const std::uint64_t start = regionStart + within - within % kChunkBytes;
  const std::uint32_t sector = Geometry().BytesPerSector();
  auto found = chunks_.find(start);
  if (found == chunks_.end()) {
    // The whole cache is dropped rather than one chunk evicted, so a pointer returned before this
    // point no longer refers to kept bytes.
    if (keptBytes_ + kChunkBytes > kKeptBytesLimit) {
      chunks_.clear();
      keptBytes_ = 0;
    }
    Chunk chunk;
    // A region's last chunk stops at the region's end.
    chunk.bytes.resize(std::min<std::uint64_t>(kChunkBytes, regionStart + regionBytes - start));
    const READREPORT report = ReadReport(start, chunk.bytes);
    unread_.Append(report);
    // The read went on sector by sector past a failure, so only the sectors it names are lost.
    const std::uint64_t chunkAt = state_.volumeOffset + start;
    for (const UNREADRANGE& range : report.Ranges()) {
      if (chunk.badSectors.empty()) chunk.badSectors.resize((chunk.bytes.size() + sector - 1) / sector);
      // The failed device range is clipped to this chunk on both sides and turned into sector
      // indexes within it.
      const std::uint64_t from = (std::max(range.offset, chunkAt) - chunkAt) / sector;
      const std::uint64_t to = std::min<std::uint64_t>((range.offset + range.length - chunkAt + sector - 1) / sector,
                                                       chunk.badSectors.size());
      for (std::uint64_t i = from; i < to; ++i) chunk.badSectors[i] = true;
    }
    keptBytes_ += chunk.bytes.size();
    found = chunks_.emplace(start, std::move(chunk)).first;
  }
  const Chunk& chunk = found->second;
  const std::uint64_t at = offset - start;
  // This happens only when the bytes run past a chunk that was cut short at its region's end.
  if (at + count > chunk.bytes.size()) return nullptr;
  if (!chunk.badSectors.empty() && chunk.badSectors[at / sector]) return nullptr;
  return chunk.bytes.data() + at;
}

std::optional<std::uint32_t> EXFATVOLUME::FatEntry(std::uint32_t cluster) {
  const EXFATGEOMETRY& g = Geometry();
  if (!g.IsHeapCluster(cluster)) return std::nullopt;
  const std::uint64_t fatStart = g.ActiveFatOffset();
  const std::uint64_t fatBytes = std::uint64_t{g.fatLength} << g.bytesPerSectorShift;
  // Entries are four-byte aligned from the FAT's start, as chunks and sectors are.
  const std::uint8_t* entry = CachedBytes(fatStart, fatBytes, fatStart + std::uint64_t{cluster} * 4, 4);
  if (entry == nullptr) return std::nullopt;
  return Le32(ByteSpan(entry, 4), 0);
}

std::optional<bool> EXFATVOLUME::ClusterInUse(std::uint32_t cluster) {
  const EXFATGEOMETRY& g = Geometry();
  if (!g.IsHeapCluster(cluster) || !HasBitmap()) return std::nullopt;
  // Bit 0 of the bitmap stands for the first heap cluster.
  const std::uint64_t bit = cluster - EXFAT_FIRST_CLUSTER;
  const std::uint64_t byte = bit / 8;
  const std::uint32_t clusterBytes = g.ClusterBytes();
  // The bitmap's clusters are looked up one by one and cached each as its own region. With
  // 4096-byte clusters, byte 5000 lies in the second bitmap cluster at byte 904.
  if (byte >= state_.bitmapBytes || byte / clusterBytes >= state_.bitmapClusters.size()) return std::nullopt;
  const std::uint64_t holder = g.ClusterOffset(state_.bitmapClusters[byte / clusterBytes]);
  const std::uint8_t* bits = CachedBytes(holder, clusterBytes, holder + byte % clusterBytes, 1);
  if (bits == nullptr) return std::nullopt;
  return ((*bits >> (bit % 8)) & 1) != 0;
}

std::vector<std::uint32_t> ExfatChain(EXFATVOLUME& volume, std::uint32_t first, std::uint64_t maxClusters,
                                      bool* endedCleanly) {
  std::vector<std::uint32_t> chain;
  // This is cleared first so that every early return reports an unclean end.
  if (endedCleanly != nullptr) *endedCleanly = false;
  if (!volume.Geometry().IsHeapCluster(first)) return chain;
  std::unordered_set<std::uint32_t> seen;
  std::uint32_t cluster = first;
  // The seen set ends a loop at its first repeated cluster, and maxClusters bounds even an acyclic
  // chain.
  while (chain.size() < maxClusters && seen.insert(cluster).second) {
    chain.push_back(cluster);
    const std::optional<std::uint32_t> next = volume.FatEntry(cluster);
    if (!next) break;
    if (*next == EXFAT_END_OF_CHAIN) {
      if (endedCleanly != nullptr) *endedCleanly = true;
      break;
    }
    // Any value that IsHeapCluster rejects, other than the end mark, ends the chain here with
    // endedCleanly still false.
    if (!volume.Geometry().IsHeapCluster(*next)) break;
    cluster = *next;
  }
  return chain;
}

