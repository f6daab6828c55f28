#pragma once
// Boot sectors built field by field, the way the formatting tools lay them out,
// so each test can change the one field it is about.
#include <array>
#include <cstdint>

#include "engine/volume/byte_reader.h"

using SectorBytes = std::array<std::uint8_t, 512>;

SectorBytes Fat12BootSector();  // a 1.44 MB floppy: 1 sector/cluster, 1 reserved, 2 FATs of 9, 224 root entries, 2880 sectors
SectorBytes Fat16BootSector();  // 4 sectors/cluster, 1 reserved, 2 FATs of 256 sectors, 131072 sectors
SectorBytes Fat32BootSector();  // 8 sectors/cluster, 32 reserved, 2 FATs of 1024 sectors, 1048576 sectors
SectorBytes NtfsBootSector();   // 8 sectors/cluster, records 0xF6, index 0x01, MFT at 4, mirror at 2

template <typename T>
void Put(SectorBytes& s, std::size_t offset, T value) {
  WriteLe<T>(s, offset, value);
}
