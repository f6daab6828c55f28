#pragma once
// Recognising FAT12, FAT16, FAT32 and NTFS volumes from their boot sector
// alone. The tests are strict checks of the standard BIOS parameter block
// fields; they ignore the OEM name, the label text and the 0x55AA marker.
// FAT12 and FAT16 share one layout and are told apart by the number of data
// clusters, as FAT drivers tell them apart, so no sector passes as both.
#include <cstdint>
#include <span>

#include "engine/volume/volume_geometry.h"

inline constexpr std::size_t BOOT_SECTOR_SIZE = 512;
using BootSector = std::span<const std::uint8_t, BOOT_SECTOR_SIZE>;

int IsFat12BootSector(BootSector sector);
int IsFat16BootSector(BootSector sector);
int IsFat32BootSector(BootSector sector);
int IsNtfsBootSector(BootSector sector);

// A sector size of 0 passes the tests above but leaves nothing that can be read.
bool HasUsableSectorSize(BootSector sector);

// The geometry of a volume whose accepted boot sector lies at startSector.
// FAT12 and FAT16 (the sector passed IsFat12BootSector or IsFat16BootSector).
VOLUMEGEOMETRY SmallFatGeometry(BootSector sector, std::uint64_t startSector);
VOLUMEGEOMETRY Fat32Geometry(BootSector sector, std::uint64_t startSector);
VOLUMEGEOMETRY NtfsGeometry(BootSector sector, std::uint64_t startSector);
