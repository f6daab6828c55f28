#pragma once
// What tells FAT12, FAT16 and FAT32 apart, one record each. The file-system
// table registers one FatFileSystem per record, and whatever differs between
// the three is read from the record rather than decided by the kind.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "engine/volume/boot_sector.h"
#include "engine/volume/volume_geometry.h"

struct FATVARIANT {
  std::uint8_t kind;  // FS_FAT12, FS_FAT16 or FS_FAT32
  const char* name;
  std::uint8_t entryBits;          // the width of a FAT entry
  bool fixedRoot;                  // the root directory lies before the clusters, not in them
  std::size_t extendedBootRecord;  // where the 0x29 signature, serial and label begin
  bool keepsBootCopy;              // a copy of the boot sector lies where its field says
  // The geometry of a boot sector of this variant; nothing for any other.
  std::optional<VOLUMEGEOMETRY> (*recognise)(BootSector sector, std::uint64_t startSector);
};

extern const FATVARIANT kFat12Variant;
extern const FATVARIANT kFat16Variant;
extern const FATVARIANT kFat32Variant;

// The variant of a FAT volume's geometry (FAT32's for a kind no FAT has, as a
// FAT32 volume is the one whose layout follows from the boot sector alone).
const FATVARIANT& FatVariantOf(const VOLUMEGEOMETRY& volume);
