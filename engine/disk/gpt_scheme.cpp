// The GPT scheme. The primary header (sector 1) and its entry array are read
// first; when either is damaged, the backup header (where the primary points,
// else the disk's last sector) and its own array are used instead, and the
// table says so. A disk is GPT when its MBR holds the protective entry, or
// holds no MBR at all and a GPT header is found.
#include "engine/disk/gpt_entries.h"
#include "engine/disk/gpt_header.h"
#include "engine/disk/mbr.h"
#include "engine/disk/partition_table.h"

namespace {

// A header at lba with its entry array read into table; the reason for
// failing otherwise, with table's partitions untouched. header receives the
// header whenever the header itself is sound.
bool ReadCopy(const DiskReader& disk, std::uint64_t lba, PARTITIONTABLE& table, std::string& why,
              std::optional<GPTHEADERVALUE>& header) {
  std::optional<std::vector<std::uint8_t>> sector = disk.Read(lba, 1);
  if (!sector) {
    why = "cannot be read";
    return false;
  }
  header = ReadGptHeader(*sector, lba, why);
  if (!header) return false;
  std::uint64_t bytes = std::uint64_t{header->entryCount} * header->entrySize;
  std::uint64_t sectors = (bytes + disk.SectorSize() - 1) / disk.SectorSize();
  std::optional<std::vector<std::uint8_t>> array =
      sectors == 0 ? std::vector<std::uint8_t>{} : disk.Read(header->entriesLba, sectors);
  if (!array) {
    why = "points at an entry array outside the disk";
    return false;
  }
  if (!ReadGptEntries(*array, *header, table)) {
    why = "has an entry array that fails its CRC check";
    return false;
  }
  return true;
}

// The protective entry, or (when sector 0 holds no MBR at all) a header.
enum class Claim { None, Protective, NoMbr };

Claim ClaimOf(const DiskReader& disk) {
  std::optional<std::vector<std::uint8_t>> sector = disk.Read(0, 1);
  std::optional<MBRSLOTS> slots = sector ? ReadMbrSlots(*sector) : std::nullopt;
  if (!slots) return Claim::NoMbr;
  for (const MBRSLOT& slot : *slots) {
    if (slot.type == MBR_TYPE_GPT_PROTECTIVE) return Claim::Protective;
  }
  return Claim::None;
}

std::string HeaderName(std::uint64_t lba) { return "the GPT header at sector " + std::to_string(lba); }

}  // namespace

std::optional<PARTITIONTABLE> ReadGptScheme(const DiskReader& disk) {
  Claim claim = ClaimOf(disk);
  if (claim == Claim::None || disk.SectorCount() < 2) return std::nullopt;
  PARTITIONTABLE table;
  table.scheme = "gpt";
  table.sectorSize = disk.SectorSize();
  std::uint64_t backupLba = disk.SectorCount() - 1;
  std::string primaryWhy;
  std::optional<GPTHEADERVALUE> primary;
  bool primaryRead = ReadCopy(disk, 1, table, primaryWhy, primary);
  // An image copied onto a larger disk keeps its backup where the primary says.
  if (primary && primary->alternateLba < disk.SectorCount() && primary->alternateLba > 1)
    backupLba = primary->alternateLba;
  PARTITIONTABLE backupTable;
  std::string backupWhy;
  std::optional<GPTHEADERVALUE> backup;
  bool backupRead = ReadCopy(disk, backupLba, primaryRead ? backupTable : table, backupWhy, backup);
  if (primaryRead) {
    if (!backupRead)
      table.problems.push_back("the backup GPT header at sector " + std::to_string(backupLba) + " " + backupWhy +
                               "; the primary was used");
  } else if (backupRead) {
    table.problems.push_back(HeaderName(1) + " " + primaryWhy + "; the backup at sector " + std::to_string(backupLba) +
                             " was used");
  } else if (claim == Claim::NoMbr) {
    return std::nullopt;
  } else {
    table.problems.push_back(HeaderName(1) + " " + primaryWhy + ", and the backup at sector " +
                             std::to_string(backupLba) + " " + backupWhy + "; no partitions could be read");
  }
  if (claim == Claim::NoMbr)
    table.problems.push_back("sector 0 holds no protective MBR; the GPT was read all the same");
  return table;
}
