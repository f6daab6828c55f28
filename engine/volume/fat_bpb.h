#pragma once
// The BIOS parameter block of a FAT volume, read the way FAT drivers read it:
// the sizes come from whichever of the 16- and 32-bit fields is set, and the
// width of the FAT's entries follows from the number of data clusters (fewer
// than 4085: 12 bits; fewer than 65525: 16 bits). A volume whose 16-bit
// sectors-per-FAT field is 0 is FAT32, whatever its cluster count.
#include <cstdint>
#include <optional>

#include "engine/volume/boot_sector.h"

inline constexpr std::uint32_t FAT12_MAX_CLUSTERS = 4084;
inline constexpr std::uint32_t FAT16_MAX_CLUSTERS = 65524;

struct FATBPB {
  std::uint8_t entryBits = 0;         // 12, 16 or 32
  std::uint16_t bytesPerSector = 0;   // 512, 1024, 2048 or 4096
  std::uint8_t sectorsPerCluster = 0; // a power of two up to 128
  std::uint16_t reservedSectors = 0;  // >= 1
  std::uint8_t fatCount = 0;          // 1 or 2
  std::uint32_t sectorsPerFat = 0;    // > 0
  std::uint16_t rootEntries = 0;      // > 0 on FAT12/16; 0 on FAT32
  std::uint64_t totalSectors = 0;     // > the sectors before the data area
  std::uint32_t clusterCount = 0;     // data clusters: >= 1
  // Entries one FAT holds in its sectors of the volume's own size, each
  // entryBits wide; with clusterCount + 2, the bound on a cluster number.
  std::uint32_t fatEntryCount = 0;
};

// The block of s, or nothing when a field is out of its range, the FATs and
// root directory leave no room for data, or the jump at byte 0 is missing.
std::optional<FATBPB> ReadFatBpb(BootSector s);

// The sector of the first FAT, the root directory (FAT12/16) and the data
// area, counted from the volume's first sector.
std::uint64_t FatFirstFatSector(const FATBPB& bpb);
std::uint64_t FatRootDirectorySector(const FATBPB& bpb);
std::uint64_t FatDataAreaSector(const FATBPB& bpb);
