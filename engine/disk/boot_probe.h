#pragma once
// What a boot sector says about the volume behind it, for listing partitions
// and searching a disk for volumes: the file system, the volume's size, and
// where its backup boot sector lies. Nothing here opens the volume.
#include <cstdint>
#include <optional>

#include "engine/volume/byte_reader.h"
#include "platform/source_device.h"

struct PROBEDVOLUME {
  std::uint8_t fileSystemKind = 0;   // FS_FAT12, FS_FAT16, FS_FAT32 or FS_NTFS
  std::uint16_t bytesPerSector = 0;  // a multiple of 512
  std::uint64_t totalSectors = 0;    // as the boot sector gives it (NTFS: without the backup boot sector after it)
  std::uint64_t backupSector = 0;    // the backup boot sector's place from the volume's start; 0 = none
  std::uint64_t serialNumber = 0;    // the same in a boot sector and its backup
};

// The volume sector (at least 512 bytes) is the boot sector of; nothing when
// it is none of FAT12, FAT16, FAT32 and NTFS. FAT12 and FAT16 are told apart
// by their cluster count, so a FAT16-looking boot sector of a volume with
// fewer than 4085 clusters is FAT12.
std::optional<PROBEDVOLUME> ProbeBootSector(ByteSpan sector);

// True when the structure right after the boot area of a volume starting at
// byte volumeOffset is where bootSector says: the first FAT's media entry, or
// NTFS's first master-file-table record. Tells a boot sector from a backup
// copy whose volume starts elsewhere.
bool FileSystemFollows(platform::SourceDevice& device, std::uint64_t volumeOffset, ByteSpan bootSector);
