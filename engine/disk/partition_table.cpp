#include "engine/disk/partition_table.h"

#include <algorithm>

#include "engine/disk/boot_probe.h"
#include "engine/disk/gpt_header.h"
#include "engine/disk/mbr.h"

namespace {

// GPT before MBR would matter only for a hybrid disk, and the MBR scheme
// declines a protective MBR, so the order is for reading alone.
constexpr PARTITIONSCHEME kSchemes[] = {
    {"gpt", ReadGptScheme},
    {"mbr", ReadMbrScheme},
};

bool HasGptAt(const DiskReader& disk, std::uint64_t lba) {
  std::optional<std::vector<std::uint8_t>> sector = disk.Read(lba, 1);
  return sector && HasGptSignature(*sector);
}

bool HasGptHeader(const SourceView& device, std::uint32_t sectorSize) {
  DiskReader disk(device, sectorSize);
  return disk.SectorCount() >= 2 && (HasGptAt(disk, 1) || HasGptAt(disk, disk.SectorCount() - 1));
}

// The first primary partition's volume, looked for at its start in 512- and
// in 4096-byte sectors: an MBR does not say which unit it counts in.
bool MbrCountsIn4096(const SourceView& device) {
  DiskReader disk(device, 512);
  std::optional<std::vector<std::uint8_t>> sector = disk.Read(0, 1);
  std::optional<MBRSLOTS> slots = sector ? ReadMbrSlots(*sector) : std::nullopt;
  if (!slots) return false;
  for (const MBRSLOT& slot : *slots) {
    if (slot.Empty() || IsExtendedType(slot.type) || slot.type == MBR_TYPE_GPT_PROTECTIVE) continue;
    std::optional<std::vector<std::uint8_t>> at512 = disk.Read(slot.firstSector, 1);
    if (at512 && ProbeBootSector(*at512)) return false;
    std::optional<std::vector<std::uint8_t>> at4096 = DiskReader(device, 4096).Read(slot.firstSector, 1);
    std::optional<PROBEDVOLUME> probed = at4096 ? ProbeBootSector(*at4096) : std::nullopt;
    return probed && probed->bytesPerSector == 4096;
  }
  return false;
}

std::string Named(const PARTITION& p) { return "partition " + std::to_string(p.index); }

// A damaged GPT can hold thousands of bad entries; a few lines say enough.
constexpr std::size_t kMaxExtentProblems = 16;

class ProblemList {
 public:
  explicit ProblemList(std::vector<std::string>& problems) : problems_(problems) {}
  ~ProblemList() {
    if (dropped_ > 0)
      problems_.push_back(std::to_string(dropped_) + " further partitions reach beyond the disk or overlap");
  }
  void Add(std::string text) {
    if (added_ == kMaxExtentProblems) {
      ++dropped_;
      return;
    }
    problems_.push_back(std::move(text));
    ++added_;
  }

 private:
  std::vector<std::string>& problems_;
  std::size_t added_ = 0;
  std::size_t dropped_ = 0;
};

bool EndsBeyond(const PARTITION& p, std::uint64_t diskSectors) {
  return p.startSector >= diskSectors || p.sectorCount > diskSectors - p.startSector;
}

// One past the last sector, or the largest sector number where that overflows.
std::uint64_t EndOf(const PARTITION& p) {
  return p.sectorCount > UINT64_MAX - p.startSector ? UINT64_MAX : p.startSector + p.sectorCount;
}

void CheckExtents(PARTITIONTABLE& table, std::uint64_t diskSectors) {
  ProblemList problems(table.problems);
  std::vector<const PARTITION*> byStart;
  for (const PARTITION& p : table.partitions) {
    byStart.push_back(&p);
    if (EndsBeyond(p, diskSectors)) {
      problems.Add(Named(p) + " (sectors " + std::to_string(p.startSector) + " to " + std::to_string(EndOf(p) - 1) +
                   ") reaches beyond the disk's " + std::to_string(diskSectors) + " sectors");
    }
  }
  std::stable_sort(byStart.begin(), byStart.end(),
                   [](const PARTITION* a, const PARTITION* b) { return a->startSector < b->startSector; });
  // Each partition that starts inside an earlier one is named once, with the
  // earlier partition that reaches furthest.
  const PARTITION* furthest = nullptr;
  for (const PARTITION* p : byStart) {
    if (furthest != nullptr && p->startSector < EndOf(*furthest))
      problems.Add(Named(*furthest) + " and " + Named(*p) + " overlap");
    if (furthest == nullptr || EndOf(*p) > EndOf(*furthest)) furthest = p;
  }
}

}  // namespace

std::span<const PARTITIONSCHEME> PartitionSchemes() { return kSchemes; }

std::uint32_t DiskSectorSize(const SourceView& device) {
  std::uint32_t own = device.SectorSize();
  if (device.Device() == nullptr || device.Device()->IsBlockDevice() || own != 512) return own;
  if (HasGptHeader(device, 512)) return own;
  if (HasGptHeader(device, 4096) || MbrCountsIn4096(device)) return 4096;
  return own;
}

std::optional<PARTITIONTABLE> ReadPartitionTable(const SourceView& device) {
  DiskReader disk(device, DiskSectorSize(device));
  for (const PARTITIONSCHEME& scheme : kSchemes) {
    std::optional<PARTITIONTABLE> table = scheme.read(disk);
    if (!table) continue;
    for (std::size_t i = 0; i < table->partitions.size(); ++i)
      table->partitions[i].index = static_cast<std::uint32_t>(i + 1);
    CheckExtents(*table, disk.SectorCount());
    return table;
  }
  return std::nullopt;
}
