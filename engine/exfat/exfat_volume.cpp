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
// A volume's failures past this many are not listed one by one.
constexpr std::size_t kMaxUnreadListed = 1024;
// The root directory is read for its tables up to this size; a directory
// cannot be larger.
constexpr std::uint64_t kMaxDirectoryBytes = 256ULL << 20;
// The up-case table holds at most 65,536 two-byte units uncompressed.
constexpr std::uint64_t kMaxUpcaseBytes = 2 * 65536;

}  // namespace

EXFATVOLUME::EXFATVOLUME(platform::SourceDevice& source, std::uint64_t volumeOffset, const EXFATGEOMETRY& geometry)
    : source_(source), volumeOffset_(volumeOffset), geometry_(geometry) {}

void EXFATVOLUME::NoteUnread(std::uint64_t offset, std::uint64_t length, int error) {
  if (unread_.size() < kMaxUnreadListed) unread_.push_back({offset, length, error});
}

int EXFATVOLUME::Read(std::uint64_t offset, std::span<std::uint8_t> buffer, bool quiet) {
  std::fill(buffer.begin(), buffer.end(), 0);
  const platform::ReadResult read = source_.ReadAt(volumeOffset_ + offset, buffer.data(), buffer.size());
  if (read.error == 0) return 0;
  std::fill(buffer.begin(), buffer.end(), 0);
  if (!quiet) NoteUnread(offset, buffer.size(), read.error);
  return read.error;
}

int EXFATVOLUME::ReadCluster(std::uint32_t cluster, std::span<std::uint8_t> buffer, bool quiet) {
  if (!geometry_.IsHeapCluster(cluster)) return EINVAL;
  return Read(geometry_.ClusterOffset(cluster), buffer.first(std::min<std::size_t>(buffer.size(), geometry_.ClusterBytes())),
              quiet);
}

const std::uint8_t* EXFATVOLUME::CachedBytes(std::uint64_t regionStart, std::uint64_t regionBytes,
                                             std::uint64_t offset, std::size_t count) {
  const std::uint64_t within = offset - regionStart;
  const std::uint64_t start = regionStart + within - within % kChunkBytes;
  auto found = chunks_.find(start);
  if (found == chunks_.end()) {
    if (keptBytes_ + kChunkBytes > kKeptBytesLimit) {
      chunks_.clear();
      keptBytes_ = 0;
    }
    Chunk chunk;
    chunk.bytes.resize(std::min<std::uint64_t>(kChunkBytes, regionStart + regionBytes - start));
    if (Read(start, chunk.bytes, true) != 0) {
      // Sector by sector, so one bad sector leaves the rest of the chunk usable.
      const std::uint32_t sector = geometry_.BytesPerSector();
      chunk.badSectors.resize((chunk.bytes.size() + sector - 1) / sector);
      for (std::size_t i = 0; i < chunk.badSectors.size(); ++i) {
        const std::size_t length = std::min<std::size_t>(sector, chunk.bytes.size() - i * sector);
        chunk.badSectors[i] = Read(start + i * sector, std::span(chunk.bytes).subspan(i * sector, length)) != 0;
      }
    }
    keptBytes_ += chunk.bytes.size();
    found = chunks_.emplace(start, std::move(chunk)).first;
  }
  const Chunk& chunk = found->second;
  const std::uint64_t at = offset - start;
  if (at + count > chunk.bytes.size()) return nullptr;
  if (!chunk.badSectors.empty() && chunk.badSectors[at / geometry_.BytesPerSector()]) return nullptr;
  return chunk.bytes.data() + at;
}

std::optional<std::uint32_t> EXFATVOLUME::FatEntry(std::uint32_t cluster) {
  if (!geometry_.IsHeapCluster(cluster)) return std::nullopt;
  const std::uint64_t fatStart = geometry_.ActiveFatOffset();
  const std::uint64_t fatBytes = std::uint64_t{geometry_.fatLength} << geometry_.bytesPerSectorShift;
  // Entries are four-byte aligned from the FAT's start, as chunks and sectors are.
  const std::uint8_t* entry = CachedBytes(fatStart, fatBytes, fatStart + std::uint64_t{cluster} * 4, 4);
  if (entry == nullptr) return std::nullopt;
  return Le32(ByteSpan(entry, 4), 0);
}

std::optional<bool> EXFATVOLUME::ClusterInUse(std::uint32_t cluster) {
  if (!geometry_.IsHeapCluster(cluster) || bitmapClusters_.empty()) return std::nullopt;
  const std::uint64_t bit = cluster - EXFAT_FIRST_CLUSTER;
  const std::uint64_t byte = bit / 8;
  const std::uint32_t clusterBytes = geometry_.ClusterBytes();
  if (byte >= bitmapBytes_ || byte / clusterBytes >= bitmapClusters_.size()) return std::nullopt;
  const std::uint64_t holder = geometry_.ClusterOffset(bitmapClusters_[byte / clusterBytes]);
  const std::uint8_t* bits = CachedBytes(holder, clusterBytes, holder + byte % clusterBytes, 1);
  if (bits == nullptr) return std::nullopt;
  return ((*bits >> (bit % 8)) & 1) != 0;
}

void EXFATVOLUME::LoadBitmap(std::uint32_t firstCluster, std::uint64_t length) {
  const std::uint64_t needed = (std::uint64_t{geometry_.clusterCount} + 7) / 8;
  if (length < needed) return;
  const std::uint64_t clusters = (needed + geometry_.ClusterBytes() - 1) / geometry_.ClusterBytes();
  std::vector<std::uint32_t> chain = ExfatChain(*this, firstCluster, clusters);
  if (chain.size() < clusters) chain.clear();
  bitmapClusters_ = std::move(chain);
  bitmapBytes_ = needed;
}

void EXFATVOLUME::LoadUpcase(std::uint32_t firstCluster, std::uint64_t length, std::uint32_t checksum) {
  if (length == 0 || length > kMaxUpcaseBytes) return;
  const std::uint32_t clusterBytes = geometry_.ClusterBytes();
  const std::vector<std::uint32_t> chain = ExfatChain(*this, firstCluster, (length + clusterBytes - 1) / clusterBytes);
  std::vector<std::uint8_t> table(chain.size() * std::uint64_t{clusterBytes});
  for (std::size_t i = 0; i < chain.size(); ++i) {
    if (ReadCluster(chain[i], std::span(table).subspan(i * clusterBytes, clusterBytes)) != 0) return;
  }
  if (table.size() < length) return;
  table.resize(length);
  upcase_ = EXFATUPCASE(table, checksum);
}

void EXFATVOLUME::LoadRootTables() {
  const std::uint32_t clusterBytes = geometry_.ClusterBytes();
  const bool secondFat = geometry_.fatCount == 2 && (geometry_.volumeFlags & 1) != 0;
  std::vector<std::uint8_t> cluster(clusterBytes);
  for (std::uint32_t c : ExfatChain(*this, geometry_.rootCluster, kMaxDirectoryBytes / clusterBytes)) {
    if (ReadCluster(c, cluster) != 0) return;
    for (std::size_t at = 0; at + EXFAT_ENTRY_BYTES <= cluster.size(); at += EXFAT_ENTRY_BYTES) {
      const ByteSpan entry = ByteSpan(cluster).subspan(at, EXFAT_ENTRY_BYTES);
      const std::uint32_t first = Le32(entry, offsetof(EXFATTABLEENTRY, firstCluster));
      const std::uint64_t length = Le64(entry, offsetof(EXFATTABLEENTRY, dataLength));
      switch (entry[0]) {
        case EXFAT_END_OF_DIRECTORY: return;
        case EXFAT_ALLOCATION_BITMAP:
          if (((entry[1] & 1) != 0) == secondFat && bitmapClusters_.empty()) LoadBitmap(first, length);
          break;
        case EXFAT_UPCASE_TABLE:
          if (!upcase_.Loaded()) LoadUpcase(first, length, Le32(entry, offsetof(EXFATTABLEENTRY, tableChecksum)));
          break;
        case EXFAT_VOLUME_LABEL: {
          const std::size_t count = std::min<std::size_t>(entry[1], EXFAT_LABEL_CHARACTERS);
          label_.clear();
          for (std::size_t i = 0; i < count; ++i) label_.push_back(static_cast<char16_t>(Le16(entry, 2 + 2 * i)));
          break;
        }
        default: break;
      }
    }
  }
}

std::vector<std::uint32_t> ExfatChain(EXFATVOLUME& volume, std::uint32_t first, std::uint64_t maxClusters,
                                      bool* endedCleanly) {
  std::vector<std::uint32_t> chain;
  if (endedCleanly != nullptr) *endedCleanly = false;
  if (!volume.Geometry().IsHeapCluster(first)) return chain;
  std::unordered_set<std::uint32_t> seen;
  std::uint32_t cluster = first;
  while (chain.size() < maxClusters && seen.insert(cluster).second) {
    chain.push_back(cluster);
    const std::optional<std::uint32_t> next = volume.FatEntry(cluster);
    if (!next) break;
    if (*next == EXFAT_END_OF_CHAIN) {
      if (endedCleanly != nullptr) *endedCleanly = true;
      break;
    }
    if (!volume.Geometry().IsHeapCluster(*next)) break;
    cluster = *next;
  }
  return chain;
}

std::unique_ptr<EXFATVOLUME> OpenExfatVolume(platform::SourceDevice& source, std::uint64_t volumeOffset) {
  const EXFATBOOTREAD boot = ReadExfatBootRegion(source, volumeOffset);
  if (!boot.geometry) return nullptr;
  auto volume = std::make_unique<EXFATVOLUME>(source, volumeOffset, *boot.geometry);
  volume->LoadRootTables();
  return volume;
}
