/*
 * Reads whole sectors in the table's sector size and gives all of them or nothing.
 */
#include "engine/disk/disk_reader.h"

std::optional<std::vector<std::uint8_t>> DiskReader::Read(std::uint64_t first, std::uint64_t count) const {
  std::uint64_t sectors = SectorCount();
  if (count == 0 || first >= sectors || count > sectors - first) return std::nullopt;
  // Comparing against a division rather than a product avoids overflow of count * sectorSize.
  if (count > DISK_MAX_READ_BYTES / sectorSize_) return std::nullopt;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count * sectorSize_));
  if (!device_.Read(first * sectorSize_, bytes, ReadEffort::Once).Clean()) return std::nullopt;
  return bytes;
}
