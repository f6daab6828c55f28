#include "engine/disk/volume_search.h"

#include <map>
#include <set>

#include "engine/disk/volume_label.h"

namespace {

struct Located {
  BOOTCANDIDATE boot;  // the boot sector the volume opens from, and where it lies
  VOLUMEFINDER finder;
};

// Volumes by their start's byte offset; a volume found twice keeps the
// better finder (the table, then its own boot sector, then a backup).
using VolumeMap = std::map<std::uint64_t, Located>;

void Add(VolumeMap& volumes, std::uint64_t offset, const BOOTCANDIDATE& boot, VOLUMEFINDER finder) {
  auto [place, added] = volumes.try_emplace(offset, Located{boot, finder});
  if (!added && finder < place->second.finder) place->second = Located{boot, finder};
}

std::uint64_t BackupDistance(const PROBEDVOLUME& v) {
  std::uint64_t bytes = 0;
  return __builtin_mul_overflow(v.backupSector, v.bytesPerSector, &bytes) ? 0 : bytes;
}

// Where the volume would start if c were its backup boot sector.
std::optional<std::uint64_t> OwnerIfBackup(const BOOTCANDIDATE& c) {
  std::uint64_t distance = BackupDistance(c.probed);
  if (distance == 0 || distance > c.offset) return std::nullopt;
  return c.offset - distance;
}

bool IsPair(const BOOTCANDIDATE& boot, const BOOTCANDIDATE& backup) {
  return boot.probed.fileSystemKind == backup.probed.fileSystemKind &&
         boot.probed.serialNumber == backup.probed.serialNumber;
}

void ResolveCandidates(platform::SourceDevice& device, const std::vector<BOOTCANDIDATE>& candidates,
                       VolumeMap& volumes) {
  std::map<std::uint64_t, const BOOTCANDIDATE*> at;
  for (const BOOTCANDIDATE& c : candidates) at[c.offset] = &c;
  std::set<std::uint64_t> backups;
  for (const BOOTCANDIDATE& c : candidates) {
    std::uint64_t distance = BackupDistance(c.probed);
    if (distance == 0 || distance > UINT64_MAX - c.offset) continue;
    auto copy = at.find(c.offset + distance);
    if (copy != at.end() && IsPair(c, *copy->second)) backups.insert(copy->first);
  }
  for (const BOOTCANDIDATE& c : candidates) {
    if (backups.count(c.offset) != 0) continue;
    bool aligned = c.offset % c.probed.bytesPerSector == 0;
    bool ownStart = aligned && FileSystemFollows(device, c.offset, c.bytes);
    std::optional<std::uint64_t> owner = OwnerIfBackup(c);
    if (!ownStart && owner && at.count(*owner) == 0 && *owner % c.probed.bytesPerSector == 0 &&
        FileSystemFollows(device, *owner, c.bytes)) {
      Add(volumes, *owner, c, VOLUMEFINDER::BackupBootSector);
    } else if (aligned) {
      Add(volumes, c.offset, c, VOLUMEFINDER::BootSector);
    }
  }
}

std::optional<BOOTCANDIDATE> ProbeAt(platform::SourceDevice& device, std::uint64_t offset) {
  BOOTCANDIDATE c;
  c.offset = offset;
  platform::ReadResult r = device.ReadAt(offset, c.bytes.data(), c.bytes.size());
  if (r.error != 0 || r.bytesRead != c.bytes.size()) return std::nullopt;
  std::optional<PROBEDVOLUME> probed = ProbeBootSector(c.bytes);
  if (!probed) return std::nullopt;
  c.probed = *probed;
  return c;
}

// A partition's volume: its boot sector at the start, or else a backup copy
// (FAT32's at sector 6, NTFS's at the partition's last sector) that points
// back at the start.
void AddPartition(platform::SourceDevice& device, const PARTITION& p, std::uint32_t sectorSize, VolumeMap& volumes) {
  std::uint64_t start = 0;
  if (__builtin_mul_overflow(p.startSector, sectorSize, &start)) return;
  if (std::optional<BOOTCANDIDATE> boot = ProbeAt(device, start)) {
    if (start % boot->probed.bytesPerSector == 0) Add(volumes, start, *boot, VOLUMEFINDER::Table);
    return;
  }
  for (std::uint64_t sector : {std::uint64_t{6}, p.sectorCount - 1}) {
    std::uint64_t offset = 0;
    if (__builtin_mul_overflow(sector, sectorSize, &offset) || __builtin_add_overflow(offset, start, &offset)) continue;
    std::optional<BOOTCANDIDATE> backup = ProbeAt(device, offset);
    if (backup && OwnerIfBackup(*backup) == start) {
      Add(volumes, start, *backup, VOLUMEFINDER::BackupBootSector);
      return;
    }
  }
}

FOUNDVOLUME Describe(platform::SourceDevice& device, std::uint64_t offset, const Located& located) {
  const PROBEDVOLUME& v = located.boot.probed;
  FOUNDVOLUME found;
  found.startSector = offset / v.bytesPerSector;
  found.sectorCount = v.totalSectors;
  found.fileSystemKind = v.fileSystemKind;
  found.bytesPerSector = v.bytesPerSector;
  found.label = ReadVolumeLabel(device, offset, located.boot.bytes);
  found.foundBy = located.finder;
  found.bootSector = located.boot.offset / v.bytesPerSector;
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
  return "";
}

VOLUMESEARCH SearchVolumes(platform::SourceDevice& device, const std::optional<PARTITIONTABLE>& table,
                           const SWEEPHOOKS& hooks) {
  SWEEPRESULT sweep = SweepBootSectors(device, hooks);
  VolumeMap volumes;
  std::set<std::uint64_t> tableStarts;
  if (table) {
    for (const PARTITION& p : table->partitions) {
      AddPartition(device, p, table->sectorSize, volumes);
      std::uint64_t start = 0;
      if (!__builtin_mul_overflow(p.startSector, table->sectorSize, &start)) tableStarts.insert(start);
    }
  }
  ResolveCandidates(device, sweep.candidates, volumes);
  VOLUMESEARCH search;
  search.completed = sweep.completed;
  search.unreadableBytes = sweep.unreadableBytes;
  search.droppedCandidates = sweep.droppedCandidates;
  for (const auto& [offset, located] : volumes) {
    search.volumes.push_back(Describe(device, offset, located));
    search.volumes.back().inTable = tableStarts.count(offset) != 0;
  }
  return search;
}
