#pragma once
// Recognising FAT16, FAT32 and NTFS volumes from their boot sector alone.
// The tests are strict checks of the standard BIOS parameter block fields;
// they ignore the OEM name, the label text and the 0x55AA marker.
#include <cstdint>
#include <span>

inline constexpr std::size_t BOOT_SECTOR_SIZE = 512;
using BootSector = std::span<const std::uint8_t, BOOT_SECTOR_SIZE>;

int IsFat16BootSector(BootSector sector);
int IsFat32BootSector(BootSector sector);
int IsNtfsBootSector(BootSector sector);

// Reads the boot sector at volumeStartSector (then alternateBootSector, when
// set and the first fails) and fills volumeInfo. 1 when recognised, else 0.
int RecogniseVolume();

// Fills the geometry fields of volumeInfo for an accepted boot sector; exposed
// for the tests of each field.
void FillFat16Info(BootSector sector);
void FillFat32Info(BootSector sector);
void FillNtfsInfo(BootSector sector);
