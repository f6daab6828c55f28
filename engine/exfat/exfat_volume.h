#pragma once
// An exFAT volume open on a source: its geometry, the tables of its root
// directory (allocation bitmap, up-case table, label) and cached reads of the
// FAT and the bitmap. It reads only through the source it was given, at the
// volume's byte offset, and never writes. What could not be read is kept in
// Unread() for the operation to report.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/exfat/exfat_boot.h"
#include "engine/exfat/exfat_upcase.h"
#include "platform/source_device.h"

// Bytes of the volume that could not be read, and why.
struct EXFATUNREAD {
  std::uint64_t offset = 0;  // from the volume's start
  std::uint64_t length = 0;
  int error = 0;             // errno
};

// FAT values that end a chain: the bad-cluster mark and the end mark.
inline constexpr std::uint32_t EXFAT_BAD_CLUSTER = 0xFFFFFFF7;
inline constexpr std::uint32_t EXFAT_END_OF_CHAIN = 0xFFFFFFFF;

class EXFATVOLUME {
 public:
  EXFATVOLUME(platform::SourceDevice& source, std::uint64_t volumeOffset, const EXFATGEOMETRY& geometry);

  const EXFATGEOMETRY& Geometry() const { return geometry_; }
  std::uint64_t VolumeOffset() const { return volumeOffset_; }
  const EXFATUPCASE& Upcase() const { return upcase_; }
  const std::u16string& Label() const { return label_; }
  bool HasBitmap() const { return !bitmapClusters_.empty(); }
  const std::vector<EXFATUNREAD>& Unread() const { return unread_; }

  // Reads buffer.size() bytes at offset from the volume's start; bytes past
  // the source's end read as zeros. Returns 0 or the errno of a failure,
  // which is also kept in Unread() (unless quiet), and the buffer is zeroed.
  int Read(std::uint64_t offset, std::span<std::uint8_t> buffer, bool quiet = false);
  // Reads one whole cluster of the heap into buffer (ClusterBytes long).
  int ReadCluster(std::uint32_t cluster, std::span<std::uint8_t> buffer, bool quiet = false);

  // The FAT entry of a heap cluster; empty when it cannot be read.
  std::optional<std::uint32_t> FatEntry(std::uint32_t cluster);
  // Whether the allocation bitmap marks a heap cluster in use; empty when
  // the volume has no readable bitmap or the cluster is not in the heap.
  std::optional<bool> ClusterInUse(std::uint32_t cluster);

  // Finds the bitmap, up-case table and label in the root directory. Called
  // once by OpenExfatVolume; a volume without them still scans.
  void LoadRootTables();

 private:
  // Bytes of the FAT or the bitmap, read together; a sector that failed reads as absent.
  struct Chunk {
    std::vector<std::uint8_t> bytes;
    std::vector<bool> badSectors;  // empty when the whole chunk was read
  };
  // The count bytes at offset (which lie within one sector: a FAT entry or a
  // bitmap byte), inside the region [regionStart, regionStart + regionBytes)
  // that holds them (a FAT, or one cluster of the bitmap); null when they
  // cannot be read. Chunks never reach past their region, so a bad sector
  // beside it costs nothing.
  const std::uint8_t* CachedBytes(std::uint64_t regionStart, std::uint64_t regionBytes, std::uint64_t offset,
                                  std::size_t count);
  void LoadBitmap(std::uint32_t firstCluster, std::uint64_t length);
  void LoadUpcase(std::uint32_t firstCluster, std::uint64_t length, std::uint32_t checksum);
  void NoteUnread(std::uint64_t offset, std::uint64_t length, int error);

  platform::SourceDevice& source_;
  std::uint64_t volumeOffset_;
  EXFATGEOMETRY geometry_;
  EXFATUPCASE upcase_;
  std::u16string label_;
  std::vector<std::uint32_t> bitmapClusters_;  // the bitmap's clusters in order
  std::uint64_t bitmapBytes_ = 0;
  std::unordered_map<std::uint64_t, Chunk> chunks_;  // FAT and bitmap bytes by chunk offset
  std::size_t keptBytes_ = 0;
  std::vector<EXFATUNREAD> unread_;
};

// The clusters of the chain from first, in order: it ends at the first value
// that is not a heap cluster (free, bad, end mark or out of range), at a
// cluster already in it (a loop), at an unreadable FAT sector, or after
// maxClusters. endedCleanly says whether the end mark closed it.
std::vector<std::uint32_t> ExfatChain(EXFATVOLUME& volume, std::uint32_t first, std::uint64_t maxClusters,
                                      bool* endedCleanly = nullptr);

// Recognises the volume at volumeOffset bytes of source and loads its root
// tables; null when no boot region passes.
std::unique_ptr<EXFATVOLUME> OpenExfatVolume(platform::SourceDevice& source, std::uint64_t volumeOffset);
