#pragma once
// The search for lost volumes: every FAT12/16/32 and NTFS volume on a source
// whose boot sector or backup boot sector can still be read, whether or not a
// partition entry describes it. Volumes a partition table lists are looked up
// directly as well, so they are found even when the pass is stopped early.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/disk/boot_sector_sweep.h"
#include "engine/disk/partition.h"
#include "platform/source_device.h"

enum class VOLUMEFINDER : std::uint8_t {
  Table,             // a partition entry starts at it and its boot sector is there
  BootSector,        // found by the pass, at its own boot sector
  BackupBootSector,  // its boot sector is gone; its backup copy was found
};

// "table", "boot sector", "backup boot sector".
const char* VolumeFinderName(VOLUMEFINDER finder);

struct FOUNDVOLUME {
  std::uint64_t startSector = 0;    // in bytesPerSector units, from the source's start
  std::uint64_t sectorCount = 0;    // as its boot sector gives it
  std::uint8_t fileSystemKind = 0;  // FS_FAT12, FS_FAT16, FS_FAT32 or FS_NTFS
  std::uint16_t bytesPerSector = 0;
  std::string label;
  bool inTable = false;             // a partition entry starts where it starts
  VOLUMEFINDER foundBy = VOLUMEFINDER::BootSector;
  std::uint64_t bootSector = 0;     // the boot sector it opens from: startSector, or its backup's place
};

struct VOLUMESEARCH {
  std::vector<FOUNDVOLUME> volumes;    // by start; each volume once
  bool completed = false;              // false when the pass was stopped
  std::uint64_t unreadableBytes = 0;   // swept past
  std::uint64_t droppedCandidates = 0; // boot sectors past SWEEP_MAX_CANDIDATES
};

// Sweeps device once (hooks report progress and can stop it), then decides
// for each boot sector found whether it starts a volume or is the backup of
// one that starts earlier: a pair with the same serial number settles it;
// otherwise whichever reading has the volume's FAT or MFT where the boot
// sector says. table, when the source has one, adds its volumes and marks
// which volumes it lists.
VOLUMESEARCH SearchVolumes(platform::SourceDevice& device, const std::optional<PARTITIONTABLE>& table,
                           const SWEEPHOOKS& hooks);
