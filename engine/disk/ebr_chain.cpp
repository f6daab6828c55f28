/*
 * Walks the extended boot records of one extended partition and appends the logical partitions it
 * finds. Each record is read through DiskReader and parsed by ReadMbrSlots.
 */
#include "engine/disk/ebr_chain.h"

#include <set>

#include "engine/disk/mbr.h"

namespace {

// The logical's start is relative to its own EBR. For example, an EBR at 12048 with firstSector 63
// gives a partition starting at sector 12111.
void AddLogical(PARTITIONTABLE& table, std::uint64_t ebrSector, const MBRSLOT& slot) {
  if (slot.Empty() || IsExtendedType(slot.type)) return;
  PARTITION partition;
  partition.type = MbrTypeText(slot.type);
  partition.startSector = ebrSector + slot.firstSector;
  partition.sectorCount = slot.sectorCount;
  table.partitions.push_back(partition);
}

}  // namespace

void WalkEbrChain(const DiskReader& disk, std::uint64_t extendedStart, PARTITIONTABLE& table) {
  std::set<std::uint64_t> visited;
  std::uint64_t ebr = extendedStart;
  // The step limit is checked first, so the limit-th record is never read.
  for (std::size_t step = 0;; ++step) {
    const std::string where = "the extended boot record at sector " + std::to_string(ebr);
    if (step == EBR_MAX_LOGICAL_PARTITIONS) {
      table.problems.push_back("more than " + std::to_string(EBR_MAX_LOGICAL_PARTITIONS) +
                               " logical partitions: the chain was not followed past " + where);
      return;
    }
    // The visited set catches any loop, not only a link that points back to itself.
    if (!visited.insert(ebr).second) {
      table.problems.push_back("the chain of logical partitions loops back to " + where + "; it ends there");
      return;
    }
    if (ebr >= disk.SectorCount()) {
      table.problems.push_back(where + " lies outside the disk; the chain of logical partitions ends there");
      return;
    }
    std::optional<std::vector<std::uint8_t>> sector = disk.Read(ebr, 1);
    std::optional<MBRSLOTS> slots = sector ? ReadMbrSlots(*sector) : std::nullopt;
    if (!slots) {
      table.problems.push_back(where + (sector ? " holds no valid record" : " cannot be read") +
                               "; the chain of logical partitions ends there");
      return;
    }
    AddLogical(table, ebr, (*slots)[0]);
    const MBRSLOT& link = (*slots)[1];
    if (link.Empty()) return;
    // Links are relative to the extended partition's start, not to the current EBR. With
    // extendedStart 2048 and a link of 10000, the next record is read at 12048.
    ebr = extendedStart + link.firstSector;
  }
}
