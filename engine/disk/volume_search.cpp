/*
 * Finds volumes two ways and merges them into one map keyed by start byte. Partition entries are
 * looked up directly. A whole-device sweep yields boot-sector candidates, each resolved as a
 * volume's own start or the backup of an earlier one. Each volume keeps its best finder and any
 * partition index. Describe turns each map entry into a FOUNDVOLUME with its label. The narrower
 * lookups reuse ProbeAt, OwnerIfBackup and LocateVolume without the sweep.
 */
#include "engine/disk/volume_search.h"

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "engine/disk/boot_probe.h"
#include "engine/filesystems/file_system_table.h"
#include "engine/volume/file_system.h"

namespace {

struct Located {
  BOOTCANDIDATE boot;  // the boot sector the volume opens from, and where it lies
  VOLUMEFINDER finder;
  std::uint32_t partition = 0;  // the partition entry that starts at it; 0 = none
};

// Volumes by their start's byte offset; a volume found twice keeps the
// better finder (the table, then its own boot sector, then a backup).
using VolumeMap = std::map<std::uint64_t, Located>;

// The enum order Table, BootSector, BackupBootSector ranks finders, lower being better. An equal
// or worse finder leaves the first entry. A better one replaces it but inherits the partition
// index when it has none.
void Add(VolumeMap& volumes, std::uint64_t offset, const Located& located) {
  auto [place, added] = volumes.try_emplace(offset, located);
  if (added || located.finder >= place->second.finder) return;
  const std::uint32_t partition = place->second.partition;
  place->second = located;
  if (place->second.partition == 0) place->second.partition = partition;
}

std::uint64_t BackupDistance(const PROBEDVOLUME& v) {
  std::uint64_t bytes = 0;
  return __builtin_mul_overflow(v.backupSector, v.bytesPerSector, &bytes) ? 0 : bytes;
}

// Where the volume would start if c were its backup boot sector.
std::optional<std::uint64_t> OwnerIfBackup(const BOOTCANDIDATE& c) {
  // backupSector times bytesPerSector, with 0 on overflow or with no backup. For example, a backup
  // at sector 6 of 512 bytes, found at byte 1051648, gives start 1048576. A distance beyond the
  // candidate's own offset gives nothing.
  std::uint64_t distance = BackupDistance(c.probed);
  if (distance == 0 || distance > c.offset) return std::nullopt;
  return c.offset - distance;
}

bool IsPair(const BOOTCANDIDATE& boot, const BOOTCANDIDATE& backup) {
  return boot.probed.fileSystemKind == backup.probed.fileSystemKind && SameParameterBlock(boot.bytes, backup.bytes);
}

void ResolveCandidates(const SourceView& device, const std::vector<BOOTCANDIDATE>& candidates,
                       VolumeMap& volumes) {
  // Pointers into candidates, which outlive this call. A later candidate at the same offset
  // overwrites an earlier one.
  std::map<std::uint64_t, const BOOTCANDIDATE*> at;
  for (const BOOTCANDIDATE& c : candidates) at[c.offset] = &c;
  std::set<std::uint64_t> backups;
  // First pass: a candidate whose own backup place holds another candidate of the same kind and
  // parameter block marks that one as the backup. Backups are then skipped, so a pair yields one
  // volume.
  for (const BOOTCANDIDATE& c : candidates) {
    std::uint64_t distance = BackupDistance(c.probed);
    if (distance == 0 || distance > UINT64_MAX - c.offset) continue;
    auto copy = at.find(c.offset + distance);
    if (copy != at.end() && IsPair(c, *copy->second)) backups.insert(copy->first);
  }
  for (const BOOTCANDIDATE& c : candidates) {
    if (backups.count(c.offset) != 0) continue;
    // An unaligned candidate can only be a backup; without an owner that passes the checks it is
    // dropped.
    bool aligned = c.offset % c.probed.bytesPerSector == 0;
    bool ownStart = aligned && FileSystemFollows(device, c.offset, c.bytes);
    std::optional<std::uint64_t> owner = OwnerIfBackup(c);
    // A candidate counts as a backup only when it does not start its own file system, the place it
    // points back to held no candidate, and the file system does follow from there.
    if (!ownStart && owner && at.count(*owner) == 0 && *owner % c.probed.bytesPerSector == 0 &&
        FileSystemFollows(device, *owner, c.bytes)) {
      Add(volumes, *owner, {c, VOLUMEFINDER::BackupBootSector});
    } else if (aligned) {
      Add(volumes, c.offset, {c, VOLUMEFINDER::BootSector});
    }
  }
}

std::optional<BOOTCANDIDATE> ProbeAt(const SourceView& device, std::uint64_t offset) {
  BOOTCANDIDATE c;
  c.offset = offset;
  if (offset > device.Size() || c.bytes.size() > device.Size() - offset) return std::nullopt;
  if (!device.Read(offset, c.bytes, ReadEffort::Once).Clean()) return std::nullopt;
  std::optional<PROBEDVOLUME> probed = ProbeBootSector(c.bytes);
  if (!probed) return std::nullopt;
  c.probed = *probed;
  return c;
}

// Where the file systems keep copies of their boot sectors, for a volume in
// a partition of sectorCount sectors (0 when not known), each place once.
std::vector<std::uint64_t> BackupPlaces(std::uint64_t sectorCount) {
  std::vector<std::uint64_t> places;
  for (const FileSystem* fileSystem : FileSystems()) {
    for (std::uint64_t sector : fileSystem->BackupBootSectorPlaces(sectorCount)) {
      if (std::find(places.begin(), places.end(), sector) == places.end()) places.push_back(sector);
    }
  }
  return places;
}

// The volume that starts at byte start: its boot sector there, or else a
// backup copy at one of the places the file systems keep one, that points
// back at the start.
std::optional<Located> LocateVolume(const SourceView& device, std::uint64_t start, std::uint64_t sectorCount,
                                    std::uint32_t sectorSize) {
  if (std::optional<BOOTCANDIDATE> boot = ProbeAt(device, start)) {
    // A boot sector that is found but misaligned for its own sector size ends the search, without
    // trying backup places.
    if (start % boot->probed.bytesPerSector != 0) return std::nullopt;
    return Located{*boot, VOLUMEFINDER::Table};
  }
  for (std::uint64_t sector : BackupPlaces(sectorCount)) {
    std::uint64_t offset = 0;
    // Backup places are sector numbers relative to the volume's start, in sectorSize units.
    // Overflowing places are skipped.
    if (__builtin_mul_overflow(sector, sectorSize, &offset) || __builtin_add_overflow(offset, start, &offset)) continue;
    std::optional<BOOTCANDIDATE> backup = ProbeAt(device, offset);
    // The copy must name exactly this start; no parameter-block or FileSystemFollows check is made
    // here.
    if (backup && OwnerIfBackup(*backup) == start) return Located{*backup, VOLUMEFINDER::BackupBootSector};
  }
  return std::nullopt;
}

// A partition's volume, as LocateVolume finds it at the partition's start.
std::optional<std::pair<std::uint64_t, Located>> LocatePartition(const SourceView& device, const PARTITION& p,
                                                                  std::uint32_t sectorSize) {
  std::uint64_t start = 0;
  if (__builtin_mul_overflow(p.startSector, sectorSize, &start)) return std::nullopt;
  std::optional<Located> located = LocateVolume(device, start, p.sectorCount, sectorSize);
  if (!located) return std::nullopt;
  located->partition = p.index;
  return std::pair{start, *located};
}

FOUNDVOLUME Describe(const SourceView& device, std::uint64_t offset, const Located& located) {
  const PROBEDVOLUME& v = located.boot.probed;
  FOUNDVOLUME found;
  // Both positions are expressed in the volume's own sector size. A volume found by its backup
  // gets the backup's place as bootSector and its label read through the backup's bytes.
  found.startSector = offset / v.bytesPerSector;
  found.sectorCount = v.totalSectors;
  found.fileSystemKind = v.fileSystemKind;
  found.bytesPerSector = v.bytesPerSector;
  found.label = ReadVolumeLabel(device, offset, located.boot.bytes);
  found.foundBy = located.finder;
  found.bootSector = located.boot.offset / v.bytesPerSector;
  found.inTable = located.partition != 0;
  found.partition = located.partition;
  return found;
}

}  // namespace

const char* VolumeFinderName(VOLUMEFINDER finder) {
  switch (finder) {
    case VOLUMEFINDER::Table:
      return "table";
    case VOLUMEFINDER::BootSector:
      return "boot sector";
    case VOLUMEFINDER::BackupBootSector:
      return "backup boot sector";
  }
  // Reached only for a value outside the enum.
  return "";
}

VOLUMESEARCH SearchVolumes(const SourceView& device, const std::optional<PARTITIONTABLE>& table,
                           OPERATION& operation) {
  SWEEPRESULT sweep = SweepBootSectors(device, operation);
  VolumeMap volumes;
  // Table entries go in before the sweep's candidates. Since Table ranks best, a sweep candidate
  // at the same start never replaces them.
  if (table) {
    for (const PARTITION& p : table->partitions) {
      if (auto found = LocatePartition(device, p, table->sectorSize)) Add(volumes, found->first, found->second);
    }
  }
  ResolveCandidates(device, sweep.candidates, volumes);
  VOLUMESEARCH search;
  search.completed = sweep.completed;
  search.unreadableBytes = sweep.unreadableBytes;
  search.droppedCandidates = sweep.droppedCandidates;
  // std::map iteration yields the volumes by ascending start byte.
  for (const auto& [offset, located] : volumes) search.volumes.push_back(Describe(device, offset, located));
  return search;
}

std::vector<FOUNDVOLUME> TableVolumes(const SourceView& device, const PARTITIONTABLE& table) {
  std::vector<FOUNDVOLUME> found;
  for (const PARTITION& p : table.partitions) {
    // Unlike SearchVolumes, nothing is merged: two entries with the same start give two volumes.
    if (auto located = LocatePartition(device, p, table.sectorSize)) {
      found.push_back(Describe(device, located->first, located->second));
    }
  }
  return found;
}

std::optional<FOUNDVOLUME> VolumeStartingAt(const SourceView& device, const std::optional<PARTITIONTABLE>& table,
                                            std::uint64_t startByte) {
  if (table) {
    for (const PARTITION& p : table->partitions) {
      std::uint64_t start = 0;
      // Only entries whose start matches are tried. If one fails to locate, the search continues
      // to the next.
      if (__builtin_mul_overflow(p.startSector, table->sectorSize, &start) || start != startByte) continue;
      if (auto located = LocatePartition(device, p, table->sectorSize)) {
        return Describe(device, located->first, located->second);
      }
    }
  }
  // With no partition size known, only places that do not depend on it are tried, in
  // SWEEP_SECTOR_BYTES units. partition stays 0.
  std::optional<Located> located = LocateVolume(device, startByte, 0, SWEEP_SECTOR_BYTES);
  if (!located) return std::nullopt;
  // Found by its place, which no table gave.
  if (located->finder == VOLUMEFINDER::Table) located->finder = VOLUMEFINDER::BootSector;
  return Describe(device, startByte, *located);
}

std::optional<FOUNDVOLUME> VolumeBackedUpAt(const SourceView& device, std::uint64_t backupByte) {
  std::optional<BOOTCANDIDATE> backup = ProbeAt(device, backupByte);
  if (!backup) return std::nullopt;
  std::optional<std::uint64_t> owner = OwnerIfBackup(*backup);
  // The owner must be aligned to the copy's sector size and hold its file system's structures, as
  // in ResolveCandidates.
  if (!owner || *owner % backup->probed.bytesPerSector != 0 || !FileSystemFollows(device, *owner, backup->bytes)) {
    return std::nullopt;
  }
  return Describe(device, *owner, {*backup, VOLUMEFINDER::BackupBootSector});
}

std::optional<FOUNDVOLUME> SearchBackupOf(const SourceView& device, std::uint64_t startByte, OPERATION& operation) {
  // Accepts a candidate only if startByte is aligned for it, it names startByte as its volume's
  // start, and the file system follows from there.
  auto pointsBack = [&device, startByte](const BOOTCANDIDATE& c) {
    return startByte % c.probed.bytesPerSector == 0 && OwnerIfBackup(c) == startByte &&
           FileSystemFollows(device, startByte, c.bytes);
  };
  std::optional<BOOTCANDIDATE> backup = FindBootSector(device, startByte, pointsBack, operation);
  if (!backup) return std::nullopt;
  return Describe(device, startByte, {*backup, VOLUMEFINDER::BackupBootSector});
}
