#pragma once
// Recognising FAT16, FAT32 and NTFS volumes from their boot sector alone.
// The tests are strict checks of the standard BIOS parameter block fields;
// they ignore the OEM name, the label text and the 0x55AA marker.
#include <cstdint>
#include <span>

#include "engine/volume/volume_geometry.h"

inline constexpr std::size_t BOOT_SECTOR_SIZE = 512;
using BootSector = std::span<const std::uint8_t, BOOT_SECTOR_SIZE>;

int IsFat16BootSector(BootSector sector);
int IsFat32BootSector(BootSector sector);
int IsNtfsBootSector(BootSector sector);

// A sector size of 0 passes the tests above but leaves nothing that can be read.
bool HasUsableSectorSize(BootSector sector);

// The geometry of a volume whose accepted boot sector lies at startSector.
VOLUMEGEOMETRY Fat16Geometry(BootSector sector, std::uint64_t startSector);
VOLUMEGEOMETRY Fat32Geometry(BootSector sector, std::uint64_t startSector);
VOLUMEGEOMETRY NtfsGeometry(BootSector sector, std::uint64_t startSector);
