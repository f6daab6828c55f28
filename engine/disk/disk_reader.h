#pragma once
// Whole sectors of a disk, read through its view. The partition schemes and
// the volume search read nothing else, so images (with their maps of unread
// regions), the fault-injecting source and the fuzzers reach every byte they
// look at. The sector size is the
// table's: an image of a 4096-byte-sector disk is a file whose source says 512.
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/volume/source_view.h"

// No table structure is larger: a GPT entry array of 16384 entries of 256 bytes.
inline constexpr std::uint64_t DISK_MAX_READ_BYTES = 4u << 20;

class DiskReader {
 public:
  DiskReader(const SourceView& device, std::uint32_t sectorSize)  // sectorSize > 0
      : device_(device), sectorSize_(sectorSize) {}

  std::uint32_t SectorSize() const { return sectorSize_; }
  // Whole sectors of the source; a partial last sector does not count.
  std::uint64_t SectorCount() const { return device_.Size() / sectorSize_; }
  // count sectors from first on; nothing when any of them lies outside the
  // source, the read fails, or more than DISK_MAX_READ_BYTES are asked for.
  std::optional<std::vector<std::uint8_t>> Read(std::uint64_t first, std::uint64_t count) const;

 private:
  const SourceView& device_;
  std::uint32_t sectorSize_;
};
