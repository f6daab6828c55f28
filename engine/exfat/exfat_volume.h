#pragma once
// An open exFAT volume: what is loaded once when it opens (its geometry and
// the tables of its root directory: allocation bitmap, up-case table, label),
// kept in the Volume as its state, and readers over it that keep cached
// reads of the FAT and the bitmap. A reader reads only through its Volume
// and never writes; what it could not read it keeps in Unread() for the
// operation to report. Readers are cheap and belong to one operation (a
// scan, one item's stream, a judge), so no two threads share a cache.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/exfat/exfat_boot.h"
#include "engine/exfat/exfat_upcase.h"
#include "engine/volume/volume.h"

// FAT values that end a chain: the bad-cluster mark and the end mark.
inline constexpr std::uint32_t EXFAT_BAD_CLUSTER = 0xFFFFFFF7;
inline constexpr std::uint32_t EXFAT_END_OF_CHAIN = 0xFFFFFFFF;

// What an exFAT volume keeps once it is open; read-only afterwards.
struct EXFATSTATE final : VOLUMESTATE {
  EXFATGEOMETRY geometry;                     // from a boot region that passed its checksum
  std::uint64_t volumeOffset = 0;             // bytes from the device's start to the boot sector
  EXFATUPCASE upcase;
  std::u16string label;
  std::vector<std::uint32_t> bitmapClusters;  // the bitmap's clusters in order; empty when unusable
  std::uint64_t bitmapBytes = 0;
};

// The state of an exFAT volume; null for a volume of another kind.
const EXFATSTATE* ExfatState(const Volume& volume);

class EXFATVOLUME {
 public:
  EXFATVOLUME(const Volume& volume, const EXFATSTATE& state) : volume_(volume), state_(state) {}

  const Volume& Owner() const { return volume_; }
  const EXFATGEOMETRY& Geometry() const { return state_.geometry; }
  std::uint64_t VolumeOffset() const { return state_.volumeOffset; }
  const EXFATUPCASE& Upcase() const { return state_.upcase; }
  const std::u16string& Label() const { return state_.label; }
  bool HasBitmap() const { return !state_.bitmapClusters.empty(); }
  // What reads could not read, in device offsets.
  const READREPORT& Unread() const { return unread_; }

  // Reads buffer.size() bytes at offset from the volume's start: zeros where
  // nothing could be read (also past the device's end inside the volume).
  // Returns 0 or the errno of the first failure, which is also kept in
  // Unread() unless quiet.
  int Read(std::uint64_t offset, std::span<std::uint8_t> buffer, bool quiet = false);
  // Reads one whole cluster of the heap into buffer (ClusterBytes long).
  int ReadCluster(std::uint32_t cluster, std::span<std::uint8_t> buffer, bool quiet = false);

  // The FAT entry of a heap cluster; empty when it cannot be read.
  std::optional<std::uint32_t> FatEntry(std::uint32_t cluster);
  // Whether the allocation bitmap marks a heap cluster in use; empty when
  // the volume has no readable bitmap or the cluster is not in the heap.
  std::optional<bool> ClusterInUse(std::uint32_t cluster);

 private:
  // Bytes of the FAT or the bitmap, read together; a sector that failed reads as absent.
  struct Chunk {
    std::vector<std::uint8_t> bytes;
    std::vector<bool> badSectors;  // empty when the whole chunk was read
  };
  READREPORT ReadReport(std::uint64_t offset, std::span<std::uint8_t> buffer) const;
  // The count bytes at offset (which lie within one sector: a FAT entry or a
  // bitmap byte), inside the region [regionStart, regionStart + regionBytes)
  // that holds them (a FAT, or one cluster of the bitmap); null when they
  // cannot be read. Chunks never reach past their region, so a bad sector
  // beside it costs nothing.
  const std::uint8_t* CachedBytes(std::uint64_t regionStart, std::uint64_t regionBytes, std::uint64_t offset,
                                  std::size_t count);

  const Volume& volume_;
  const EXFATSTATE& state_;
  std::unordered_map<std::uint64_t, Chunk> chunks_;  // FAT and bitmap bytes by chunk offset
  std::size_t keptBytes_ = 0;
  READREPORT unread_;
};

// The clusters of the chain from first, in order: it ends at the first value
// that is not a heap cluster (free, bad, end mark or out of range), at a
// cluster already in it (a loop), at an unreadable FAT sector, or after
// maxClusters. endedCleanly says whether the end mark closed it.
std::vector<std::uint32_t> ExfatChain(EXFATVOLUME& volume, std::uint32_t first, std::uint64_t maxClusters,
                                      bool* endedCleanly = nullptr);

// Reads the boot region of the exFAT volume that volume's geometry places and
// the tables of its root directory; null when no boot region passes or it
// describes another volume than the one recognised. A volume without
// readable tables still loads.
std::unique_ptr<EXFATSTATE> LoadExfatState(const Volume& volume);
