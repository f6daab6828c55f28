#pragma once
// Where a volume lies and how it is laid out, as recognition found it. This is
// the engine's working form; VOLUMEINFO is only the form a scan-information
// file stores, converted at that file's boundary. Sector numbers are sectors
// of the device the volume lies on, counted from the device's start.
#include <cstdint>

#include "engine/volume/volume_info.h"

struct VOLUMEGEOMETRY {
  std::uint8_t fileSystemKind = FS_NONE;   // a FileSystemKind
  std::uint16_t bytesPerSector = 0;        // the volume's own sector size; the device's for a whole disk
  std::uint32_t sectorsPerCluster = 0;      // exFAT clusters reach 65,536 sectors
  std::uint64_t volumeStartSector = 0;     // sector of the boot sector
  std::uint64_t alternateBootSector = 0;   // second place to look for the boot sector; 0 = none
  std::uint64_t totalSectors = 0;          // of the volume (of the disk for a whole disk)
  std::uint64_t volumeSerialNumber = 0;    // NTFS and exFAT; FAT: volume ID (low half) and label hash (high half)
  // FAT and exFAT (whose cluster heap dataSector is)
  std::uint64_t fat1Sector = 0;            // first sector of the first FAT
  std::uint64_t fat2Sector = 0;            // first sector of the second FAT
  std::uint64_t dataSector = 0;            // first sector after the FATs
  std::uint32_t fatEntryCount = 0;         // entries one FAT holds
  std::uint32_t sectorsPerFat = 0;         // all of it, also on FAT32
  std::uint8_t fatKind = 0;                // 1 FAT12/FAT16, 2 FAT32; also the FAT root's id
  std::uint16_t rootEntries = 0;           // FAT12/FAT16: entries of the fixed root directory (0 reads as 512)
  // exFAT
  std::uint32_t rootCluster = 0;           // first cluster of the root directory; also the root's id
  // NTFS
  std::uint64_t mftCluster = 0;
  std::uint64_t mftMirrorCluster = 0;
  std::uint8_t sectorsPerFileRecord = 0;   // 512-byte blocks per MFT record, whatever the sector size
  std::uint8_t sectorsPerIndexRecord = 0;  // 512-byte blocks per index record

  std::uint64_t ClusterBytes() const { return std::uint64_t{bytesPerSector} * sectorsPerCluster; }
  // One past the volume's last sector.
  std::uint64_t EndSector() const { return volumeStartSector + totalSectors; }
};

class FileSystem;

// The stored record of a geometry, byte for byte as scan-information files
// hold it, with the fields of fileSystem (the geometry's own; null for none).
VOLUMEINFO ToVolumeInfo(const VOLUMEGEOMETRY& geometry, const FileSystem* fileSystem);
// The geometry a stored record describes, with the fields of fileSystem.
VOLUMEGEOMETRY GeometryFromVolumeInfo(const VOLUMEINFO& info, const FileSystem* fileSystem);
