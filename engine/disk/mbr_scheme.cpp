// The MBR scheme: the four primary entries, and the logical partitions of
// every extended one. A protective MBR belongs to the GPT scheme.
#include "engine/disk/ebr_chain.h"
#include "engine/disk/mbr.h"
#include "engine/disk/partition_table.h"

// Declines sector 0 when it lacks a valid table, holds a protective entry, or has only empty
// slots.
std::optional<PARTITIONTABLE> ReadMbrScheme(const DiskReader& disk) {
  std::optional<std::vector<std::uint8_t>> sector = disk.Read(0, 1);
  std::optional<MBRSLOTS> slots = sector ? ReadMbrSlots(*sector) : std::nullopt;
  if (!slots) return std::nullopt;
  bool anyUsed = false;
  for (const MBRSLOT& slot : *slots) {
    // Any protective slot leaves the whole disk to the GPT scheme.
    if (slot.type == MBR_TYPE_GPT_PROTECTIVE) return std::nullopt;
    anyUsed = anyUsed || !slot.Empty();
  }
  if (!anyUsed) return std::nullopt;
  PARTITIONTABLE table;
  table.scheme = "mbr";
  table.sectorSize = disk.SectorSize();
  std::vector<const MBRSLOT*> extended;
  for (const MBRSLOT& slot : *slots) {
    if (slot.Empty()) continue;
    if (IsExtendedType(slot.type)) {
      extended.push_back(&slot);
      continue;
    }
    PARTITION partition;
    partition.type = MbrTypeText(slot.type);
    partition.startSector = slot.firstSector;
    partition.sectorCount = slot.sectorCount;
    table.partitions.push_back(partition);
  }
  // Extended chains are walked only after every primary has been added, so logicals follow
  // primaries. An extended slot's firstSector is absolute.
  for (const MBRSLOT* slot : extended) WalkEbrChain(disk, slot->firstSector, table);
  return table;
}
