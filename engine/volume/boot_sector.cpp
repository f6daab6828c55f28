#include "engine/volume/boot_sector.h"

#include "engine/volume/byte_reader.h"

namespace {

// Byte 0 and 1 non-zero and 0x90 at byte 2: a two-byte short jump and a NOP.
bool HasShortJump(BootSector s) { return s[0] != 0 && s[1] != 0 && s[2] == 0x90; }

// A cluster-size byte: non-zero and either 1 or even (which also admits the
// negative power-of-two encodings of NTFS record sizes, such as 0xF6).
bool IsAllowedClusterValue(std::uint8_t v) { return v != 0 && (v == 1 || v % 2 == 0); }

bool IsSectorSizeMultiple(BootSector s) { return Le16(s, 0x0B) % 512 == 0; }

bool IsPlausible64(std::uint64_t v) { return v != 0 && v != ~0ULL; }

// A record size byte: negative v means 2^-v bytes, positive v means v clusters.
// The result counts 512-byte blocks, whatever the sector size: the blocks an
// update sequence guards, so a record's size reads the same on every volume.
// A size that does not fit the byte gives 0, which every reader refuses,
// rather than a wrapped size that would make every record look damaged.
std::uint8_t SectorsPerRecord(std::uint8_t raw, std::uint8_t sectorsPerCluster, std::uint16_t bytesPerSector) {
  auto v = static_cast<std::int8_t>(raw);
  std::uint64_t blocks = 0;
  if (v < 0) {
    int shift = -v;
    blocks = (shift < 64 ? (1ULL << shift) : 0) / 512;
  } else {
    blocks = std::uint64_t(v) * sectorsPerCluster * bytesPerSector / 512;
  }
  return blocks <= 0xFF ? static_cast<std::uint8_t>(blocks) : 0;
}

}  // namespace

int IsFat16BootSector(BootSector s) {
  return HasShortJump(s) && (s[0x22] != 0 || s[0x23] != 0) && Le32(s, 0x39) != 0 && IsSectorSizeMultiple(s) &&
         s[0x10] == 2 && Le16(s, 0x11) == 512 && IsAllowedClusterValue(s[0x0D]) && Le16(s, 0x0E) != 0;
}

int IsFat32BootSector(BootSector s) {
  return HasShortJump(s) && IsSectorSizeMultiple(s) && s[0x10] == 2 && IsAllowedClusterValue(s[0x0D]) &&
         Le32(s, 0x2C) == 2 && Le16(s, 0x32) == 6 && Le16(s, 0x30) == 1;
}

int IsNtfsBootSector(BootSector s) {
  return HasShortJump(s) && Le32(s, 0x20) == 0 && s[0x24] == 0x80 && s[0x25] == 0 && IsSectorSizeMultiple(s) &&
         IsAllowedClusterValue(s[0x0D]) && IsAllowedClusterValue(s[0x40]) && IsAllowedClusterValue(s[0x44]) &&
         IsPlausible64(Le64(s, 0x30)) && IsPlausible64(Le64(s, 0x38)) && IsPlausible64(Le64(s, 0x28));
}

VOLUMEGEOMETRY Fat16Geometry(BootSector s, std::uint64_t startSector) {
  VOLUMEGEOMETRY v;
  v.volumeStartSector = startSector;
  v.bytesPerSector = Le16(s, 0x0B);
  v.sectorsPerCluster = s[0x0D];
  v.sectorsPerFat = Le16(s, 0x16);
  v.fatEntryCount = v.sectorsPerFat * 256;
  v.fatKind = 1;
  v.fileSystemKind = FS_FAT16;
  std::uint16_t small = Le16(s, 0x13);
  v.totalSectors = small != 0 ? small : Le32(s, 0x20);
  v.fat1Sector = v.volumeStartSector + Le16(s, 0x0E);
  v.fat2Sector = v.fat1Sector + v.sectorsPerFat;
  v.dataSector = v.fat2Sector + v.sectorsPerFat;
  return v;
}

VOLUMEGEOMETRY Fat32Geometry(BootSector s, std::uint64_t startSector) {
  VOLUMEGEOMETRY v;
  v.volumeStartSector = startSector;
  v.bytesPerSector = Le16(s, 0x0B);
  v.sectorsPerCluster = s[0x0D];
  v.sectorsPerFat = Le32(s, 0x24);
  v.fatEntryCount = v.sectorsPerFat * 128;
  v.fatKind = 2;
  v.fileSystemKind = FS_FAT32;
  v.totalSectors = Le32(s, 0x20);
  v.fat1Sector = v.volumeStartSector + Le16(s, 0x0E);
  v.fat2Sector = v.fat1Sector + v.sectorsPerFat;
  v.dataSector = v.fat2Sector + v.sectorsPerFat;
  return v;
}

VOLUMEGEOMETRY NtfsGeometry(BootSector s, std::uint64_t startSector) {
  VOLUMEGEOMETRY v;
  v.volumeStartSector = startSector;
  v.bytesPerSector = Le16(s, 0x0B);
  v.sectorsPerCluster = s[0x0D];
  v.fileSystemKind = FS_NTFS;
  v.totalSectors = Le64(s, 0x28);
  v.mftCluster = Le64(s, 0x30);
  v.mftMirrorCluster = Le64(s, 0x38);
  v.volumeSerialNumber = Le64(s, 0x48);
  v.sectorsPerIndexRecord = SectorsPerRecord(s[0x44], v.sectorsPerCluster, v.bytesPerSector);
  v.sectorsPerFileRecord = SectorsPerRecord(s[0x40], v.sectorsPerCluster, v.bytesPerSector);
  return v;
}

bool HasUsableSectorSize(BootSector s) { return Le16(s, 0x0B) != 0; }
