/*
 * Parses and checks a FAT boot sector into a FATBPB and derives where each region starts.
 * ReadFatBpb reads the raw fields and rejects the block when any field is out of range. It then
 * uses FatDataAreaSector to count the data clusters and choose the entry width. The region helpers
 * build on one another: the FATs follow the reserved sectors, the root directory follows the FATs,
 * and the data area follows the root directory.
 */
#include "engine/volume/fat_bpb.h"

#include <algorithm>
#include <bit>

#include "engine/volume/boot_sector_layout.h"
#include "engine/volume/byte_reader.h"

namespace {

bool HasJump(BootSector s) { return (s[0] == 0xEB && s[2] == 0x90) || s[0] == 0xE9; }

bool IsSectorSize(std::uint16_t v) { return v == 512 || v == 1024 || v == 2048 || v == 4096; }

std::uint64_t RootDirectorySectors(const FATBPB& b) {
  // Each root entry takes 32 bytes, rounded up to whole sectors: 224 entries at 512 bytes give 14
  // sectors, and FAT32's 0 entries give 0.
  return (std::uint64_t{b.rootEntries} * 32 + b.bytesPerSector - 1) / b.bytesPerSector;
}

std::uint8_t EntryBits(const FATBPB& b, bool sixteenBitFatSize) {
  if (!sixteenBitFatSize) return 32;
  return b.clusterCount <= FAT12_MAX_CLUSTERS ? 12 : 16;
}

}  // namespace

std::optional<FATBPB> ReadFatBpb(BootSector s) {
  FATBPB b;
  b.bytesPerSector = Le16(s, BPB_AT_BYTES_PER_SECTOR);
  b.sectorsPerCluster = s[BPB_AT_SECTORS_PER_CLUSTER];
  b.reservedSectors = Le16(s, BPB_AT_RESERVED_SECTORS);
  b.fatCount = s[BPB_AT_FAT_COUNT];
  b.rootEntries = Le16(s, BPB_AT_ROOT_ENTRIES);
  std::uint16_t smallTotal = Le16(s, BPB_AT_TOTAL_SECTORS16);
  b.totalSectors = smallTotal != 0 ? smallTotal : Le32(s, BPB_AT_TOTAL_SECTORS32);
  std::uint16_t smallFat = Le16(s, BPB_AT_SECTORS_PER_FAT16);
  b.sectorsPerFat = smallFat != 0 ? smallFat : Le32(s, BPB_AT_SECTORS_PER_FAT32);
  // A 16-bit sectors-per-FAT of 0 (FAT32) must come with no fixed root directory, and FAT12/16
  // must have one; any other combination is rejected.
  bool fieldsInRange = HasJump(s) && IsSectorSize(b.bytesPerSector) && std::has_single_bit(b.sectorsPerCluster) &&
                       b.sectorsPerCluster <= 128 && b.reservedSectors != 0 && (b.fatCount == 1 || b.fatCount == 2) &&
                       b.sectorsPerFat != 0 && (smallFat == 0) == (b.rootEntries == 0);
  if (!fieldsInRange) return std::nullopt;
  std::uint64_t dataStart = FatDataAreaSector(b);
  // Example: 1 reserved sector, 2 FATs of 9 sectors and 224 root entries put the data area at
  // sector 33, so a volume of 33 sectors or fewer has no data.
  if (b.totalSectors <= dataStart) return std::nullopt;
  std::uint64_t clusters = (b.totalSectors - dataStart) / b.sectorsPerCluster;
  if (clusters == 0 || clusters > 0x0FFFFFF5) return std::nullopt;
  b.clusterCount = static_cast<std::uint32_t>(clusters);
  b.entryBits = EntryBits(b, smallFat != 0);
  // A volume using the 16-bit FAT field with more clusters than 16-bit entries allow is rejected
  // rather than read as FAT32.
  if (b.entryBits == 16 && clusters > FAT16_MAX_CLUSTERS) return std::nullopt;
  // Example: 9 sectors of 512 bytes with 12-bit entries hold 9 * 512 * 8 / 12 = 3072 entries.
  std::uint64_t entries = std::uint64_t{b.sectorsPerFat} * b.bytesPerSector * 8 / b.entryBits;
  b.fatEntryCount = static_cast<std::uint32_t>(std::min<std::uint64_t>(entries, UINT32_MAX));
  return b;
}

std::uint64_t FatFirstFatSector(const FATBPB& b) { return b.reservedSectors; }

std::uint64_t FatRootDirectorySector(const FATBPB& b) {
  return FatFirstFatSector(b) + std::uint64_t{b.fatCount} * b.sectorsPerFat;
}

std::uint64_t FatDataAreaSector(const FATBPB& b) { return FatRootDirectorySector(b) + RootDirectorySectors(b); }
