/*
 * Describes FAT12, FAT16 and FAT32 as constant records and maps a volume's kind back to its
 * record. Each record's recogniser tests a boot sector with the shared boot-sector checks and
 * builds geometry only when its own check passes. FAT12 and FAT16 share the small-FAT geometry
 * builder, and FAT32 builds its own.
 */
#include "engine/scan/fat_variant.h"

#include <array>

namespace {

std::optional<VOLUMEGEOMETRY> RecogniseFat12(BootSector sector, std::uint64_t startSector) {
  if (IsFat12BootSector(sector) == 0) return std::nullopt;
  return SmallFatGeometry(sector, startSector);
}

std::optional<VOLUMEGEOMETRY> RecogniseFat16(BootSector sector, std::uint64_t startSector) {
  if (IsFat16BootSector(sector) == 0) return std::nullopt;
  return SmallFatGeometry(sector, startSector);
}

// A sector that passes as FAT12 or FAT16 is that, whatever else it passes as.
std::optional<VOLUMEGEOMETRY> RecogniseFat32(BootSector sector, std::uint64_t startSector) {
  // The FAT32 check comes last, so a sector accepted by either smaller check never gets FAT32
  // geometry.
  if (IsFat12BootSector(sector) != 0 || IsFat16BootSector(sector) != 0 || IsFat32BootSector(sector) == 0) {
    return std::nullopt;
  }
  return Fat32Geometry(sector, startSector);
}

}  // namespace

const FATVARIANT kFat12Variant{FS_FAT12, "FAT12", 12, true, 0x26, false, RecogniseFat12};
const FATVARIANT kFat16Variant{FS_FAT16, "FAT16", 16, true, 0x26, false, RecogniseFat16};
const FATVARIANT kFat32Variant{FS_FAT32, "FAT32", 32, false, 0x42, true, RecogniseFat32};

// A linear search over the three records by fileSystemKind; an unmatched kind falls through to the
// FAT32 record.
const FATVARIANT& FatVariantOf(const VOLUMEGEOMETRY& volume) {
  static const std::array<const FATVARIANT*, 3> variants = {&kFat12Variant, &kFat16Variant, &kFat32Variant};
  for (const FATVARIANT* variant : variants) {
    if (variant->kind == volume.fileSystemKind) return *variant;
  }
  return kFat32Variant;
}
