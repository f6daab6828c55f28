#pragma once
// What a boot sector says about the volume behind it, for listing partitions
// and searching a disk for volumes: the file system, the volume's size, and
// where its backup boot sector lies. Recognition is the file-system table's,
// so a volume is found exactly when it could be opened. Nothing here opens
// the volume.
#include <cstdint>
#include <optional>
#include <string>

#include "engine/volume/byte_reader.h"
#include "engine/volume/source_view.h"

struct PROBEDVOLUME {
  std::uint8_t fileSystemKind = 0;   // a FileSystemKind other than FS_NONE
  std::uint16_t bytesPerSector = 0;  // a multiple of 512
  std::uint64_t totalSectors = 0;    // as the boot sector gives it (NTFS: without the backup boot sector after it)
  std::uint64_t backupSector = 0;    // the backup boot sector's place from the volume's start; 0 = none
};

// The volume sector (at least 512 bytes) is the boot sector of; nothing when
// no registered file system recognises it.
std::optional<PROBEDVOLUME> ProbeBootSector(ByteSpan sector);

// True when two boot sectors hold the same parameter block: a volume's boot
// sector and its copy.
bool SameParameterBlock(ByteSpan a, ByteSpan b);

// True when the structure right after the boot area of a volume starting at
// byte volumeOffset is where bootSector says (a FAT, the master file table).
// Tells a boot sector from a backup copy whose volume starts elsewhere.
bool FileSystemFollows(const SourceView& device, std::uint64_t volumeOffset, ByteSpan bootSector);

// The label of the volume that starts at byte volumeOffset with bootSector,
// read without opening it; "" when it has none or it cannot be read.
std::string ReadVolumeLabel(const SourceView& device, std::uint64_t volumeOffset, ByteSpan bootSector);
