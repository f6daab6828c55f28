#include "engine/scan/fat_file_system.h"

#include <algorithm>
#include <span>

#include "engine/scan/data_intact.h"
#include "engine/scan/fat_chain.h"
#include "engine/scan/fat_entry.h"
#include "engine/scan/fat_scan.h"
#include "engine/volume/boot_sector.h"

namespace {

// FAT sectors are read this many at a time while judging.
constexpr std::uint32_t kFatChunkSectors = 64;

// The FAT entry of cluster. A 12-bit entry never straddles two chunks: a
// FAT12 volume's entries all lie in its FAT's first 6 KiB.
std::uint32_t KeptFatEntry(IntactJudge& judge, std::uint32_t cluster) {
  const VOLUMEGEOMETRY& v = judge.JudgedVolume().Geometry();
  const std::uint8_t bits = FatVariantOf(v).entryBits;
  const std::uint64_t byteOffset = FatEntryOffset(bits, cluster);
  const std::uint64_t chunkBytes = std::uint64_t{kFatChunkSectors} * v.bytesPerSector;
  const std::uint64_t chunk = byteOffset / chunkBytes;
  const ByteSpan bytes = judge.KeptSectors(v.fat1Sector + chunk * kFatChunkSectors, kFatChunkSectors);
  const std::size_t offset = static_cast<std::size_t>(byteOffset - chunk * chunkBytes);
  return ReadFatEntryAt(bytes, offset, bits, cluster).value_or(0);
}

}  // namespace

std::optional<VOLUMEGEOMETRY> FatFileSystem::Recognise(ByteSpan bootSector, std::uint64_t startSector) const {
  if (bootSector.size() < BOOT_SECTOR_SIZE) return std::nullopt;
  const BootSector sector = bootSector.first<BOOT_SECTOR_SIZE>();
  if (!HasUsableSectorSize(sector)) return std::nullopt;
  return variant_.recognise(sector, startSector);
}

std::uint64_t FatFileSystem::BackupBootSector(ByteSpan bootSector, const VOLUMEGEOMETRY&) const {
  if (!variant_.keepsBootCopy) return 0;
  // 0xFFFF in the field says there is no copy.
  const std::uint16_t backup = Le16(bootSector, 0x32);
  return backup == 0xFFFF ? 0 : backup;
}

std::vector<std::uint64_t> FatFileSystem::BackupBootSectorPlaces(std::uint64_t) const {
  // Where every writer puts FAT32's copy, as its boot sector's field says.
  if (!variant_.keepsBootCopy) return {};
  return {6};
}

void FatFileSystem::PutRecordFields(const VOLUMEGEOMETRY& g, VOLUMEINFO& v) const {
  v.fat1Sector = g.fat1Sector;
  v.fat2Sector = g.fat2Sector;
  v.dataSector = g.dataSector;
  v.fatEntryCount = g.fatEntryCount;
  // The record keeps the low 16 bits; the FATs' real size follows from their sectors.
  v.sectorsPerFat = static_cast<std::uint16_t>(g.sectorsPerFat);
  v.fatKind = g.fatKind;
  // 512 entries, the size nearly every FAT16 volume has, is stored as 0: the
  // record every earlier scan-information file holds.
  v.rootEntries = g.rootEntries == FAT_DEFAULT_ROOT_ENTRIES ? 0 : g.rootEntries;
}

void FatFileSystem::TakeRecordFields(const VOLUMEINFO& v, VOLUMEGEOMETRY& g) const {
  g.fat1Sector = v.fat1Sector;
  g.fat2Sector = v.fat2Sector;
  g.dataSector = v.dataSector;
  g.fatEntryCount = v.fatEntryCount;
  g.fatKind = v.fatKind;
  if (variant_.fixedRoot) g.rootEntries = v.rootEntries != 0 ? v.rootEntries : FAT_DEFAULT_ROOT_ENTRIES;
  // A FAT32 record holds only the low 16 bits of the FAT's size; the two FATs
  // lie back to back, so their distance is the whole size.
  g.sectorsPerFat = g.fat2Sector > g.fat1Sector
                        ? static_cast<std::uint32_t>(std::min<std::uint64_t>(g.fat2Sector - g.fat1Sector, 0xFFFFFFFFu))
                        : v.sectorsPerFat;
}

bool FatFileSystem::SameRecordedVolume(const VOLUMEINFO& recorded, const VOLUMEINFO& found) const {
  // The FAT's entry count follows from its sectors and the sector size, both
  // compared; files written before it was counted in the volume's own sector
  // size hold it counted in 512-byte ones.
  VOLUMEINFO now = found;
  now.fatEntryCount = recorded.fatEntryCount;
  // Files written before the volume's ID and label were recorded hold 0
  // there; they can only be held to the layout.
  if (recorded.volumeSerialNumber == 0) now.volumeSerialNumber = 0;
  return FileSystem::SameRecordedVolume(recorded, now);
}

void FatFileSystem::Scan(SCANJOB& job) const { ScanFatFolder(job, job.root); }

std::unique_ptr<ItemStream> FatFileSystem::OpenStream(const Volume& volume, const NODE& item) const {
  return OpenFatStream(volume, item);
}

DataIntactness FatFileSystem::JudgeIntact(IntactJudge& judge, const NODE& node) const {
  const VOLUMEGEOMETRY& v = judge.JudgedVolume().Geometry();
  const FatAllocation::EntryFn entry = [&judge](std::uint32_t cluster) { return KeptFatEntry(judge, cluster); };
  FatAllocation allocation(v, entry);
  const std::vector<std::uint32_t> chain = FollowFatChain(node.id, allocation.ClusterLimit(), entry);
  return JudgeClusterPlan(allocation, PlanFatClusters(allocation, chain, node.size, FatClusterBytes(v)));
}
