#pragma once
// What recognition finds at a partition's start, for listing a disk.
#include <cstdint>
#include <string>

#include "engine/disk/partition.h"
#include "engine/volume/source_view.h"

struct PARTITIONVOLUME {
  std::uint8_t fileSystemKind = 0;  // FS_NONE when the start holds no FAT12/16/32 or NTFS boot sector
  std::string label;
};

PARTITIONVOLUME ProbePartitionVolume(const SourceView& device, const PARTITION& partition,
                                     std::uint32_t sectorSize);
