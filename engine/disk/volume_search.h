#pragma once
// The search for lost volumes: every volume of a registered file system on a
// source whose boot sector or backup boot sector can still be read, whether
// or not a partition entry describes it. Volumes a partition table lists are looked up
// directly as well, so they are found even when the pass is stopped early.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/disk/boot_sector_sweep.h"
#include "engine/disk/partition.h"
#include "engine/volume/operation.h"
#include "engine/volume/source_view.h"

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
  std::uint8_t fileSystemKind = 0;  // a FileSystemKind other than FS_NONE
  std::uint16_t bytesPerSector = 0;
  std::string label;
  bool inTable = false;             // a partition entry starts where it starts
  VOLUMEFINDER foundBy = VOLUMEFINDER::BootSector;
  std::uint64_t bootSector = 0;     // the boot sector it opens from: startSector, or its backup's place
  std::uint32_t partition = 0;      // the index of the partition entry that starts at it; 0 = none
};

struct VOLUMESEARCH {
  std::vector<FOUNDVOLUME> volumes;    // by start; each volume once
  bool completed = false;              // false when the pass was stopped
  std::uint64_t unreadableBytes = 0;   // swept past
  std::uint64_t droppedCandidates = 0; // boot sectors past SWEEP_MAX_CANDIDATES
};

// Sweeps device once (operation gets the progress, can stop it, and is told
// what could not be read), then decides for each boot sector found whether
// it starts a volume or is the backup of one that starts earlier: a copy of
// the same parameter block where the boot sector puts its backup settles it;
// otherwise whichever reading has the volume's FAT or MFT where the boot
// sector says. table, when the source has one, adds its volumes and marks
// which volumes it lists.
VOLUMESEARCH SearchVolumes(const SourceView& device, const std::optional<PARTITIONTABLE>& table,
                           OPERATION& operation);

// The volumes the entries of table start, without a pass over the disk: each
// partition whose boot sector, or else a backup copy where its file system
// keeps one, is recognised. In table order.
std::vector<FOUNDVOLUME> TableVolumes(const SourceView& device, const PARTITIONTABLE& table);

// The volume that starts at byte startByte of device, by its boot sector or,
// when that is gone, a backup copy that points back at it where its file
// system keeps one (NTFS's at the last sector of a partition of table that
// starts there).
// Without a pass over the disk, an NTFS volume that no table entry starts
// cannot be found by its copy: only the search knows where that lies.
std::optional<FOUNDVOLUME> VolumeStartingAt(const SourceView& device, const std::optional<PARTITIONTABLE>& table,
                                            std::uint64_t startByte);

// The volume whose backup boot sector lies at byte backupByte: the boot
// sector there places its volume's start earlier, and that volume's file
// system is where the copy says. Nothing otherwise.
std::optional<FOUNDVOLUME> VolumeBackedUpAt(const SourceView& device, std::uint64_t backupByte);

// The volume that starts at byte startByte although no boot sector is there,
// found by reading on from startByte for a backup copy that points back at
// it. NTFS keeps its copy at the volume's end, so this may read the whole
// volume; operation gets the progress and can stop it.
std::optional<FOUNDVOLUME> SearchBackupOf(const SourceView& device, std::uint64_t startByte, OPERATION& operation);
