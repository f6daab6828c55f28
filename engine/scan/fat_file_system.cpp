#include "engine/scan/fat_file_system.h"

#include <algorithm>
#include <span>

#include "engine/scan/data_intact.h"
#include "engine/scan/fat_chain.h"
#include "engine/scan/fat_scan.h"
#include "engine/volume/boot_sector.h"

namespace {

// FAT sectors are read this many at a time while judging.
constexpr std::uint32_t kFatChunkSectors = 64;
// A file over more clusters than this is not judged: one hover would read
// too much of the FAT (a FAT32 entry takes 32 bits).
constexpr std::uint64_t kMaxJudgedFatClusters = std::uint64_t{1} << 18;

// The FAT entry of cluster, without the four reserved top bits of FAT32.
std::uint32_t KeptFatEntry(IntactJudge& judge, std::uint32_t cluster) {
  const VOLUMEGEOMETRY& v = judge.JudgedVolume().Geometry();
  const bool fat16 = v.fileSystemKind == FS_FAT16;
  const std::uint64_t byteOffset = std::uint64_t{cluster} * (fat16 ? 2 : 4);
  const std::uint64_t chunkBytes = std::uint64_t{kFatChunkSectors} * v.bytesPerSector;
  const std::uint64_t chunk = byteOffset / chunkBytes;
  const ByteSpan bytes = judge.KeptSectors(v.fat1Sector + chunk * kFatChunkSectors, kFatChunkSectors);
  const std::size_t offset = static_cast<std::size_t>(byteOffset - chunk * chunkBytes);
  return fat16 ? Le16(bytes, offset) : Le32(bytes, offset) & 0x0FFFFFFF;
}

}  // namespace

const char* FatFileSystem::Name() const { return kind_ == FS_FAT16 ? "FAT16" : "FAT32"; }

std::optional<VOLUMEGEOMETRY> FatFileSystem::Recognise(ByteSpan bootSector, std::uint64_t startSector) const {
  if (bootSector.size() < BOOT_SECTOR_SIZE) return std::nullopt;
  const BootSector sector = bootSector.first<BOOT_SECTOR_SIZE>();
  if (!HasUsableSectorSize(sector)) return std::nullopt;
  if (kind_ == FS_FAT16) {
    if (!IsFat16BootSector(sector)) return std::nullopt;
    return Fat16Geometry(sector, startSector);
  }
  // A sector that passes as FAT16 is FAT16, whatever else it passes as.
  if (IsFat16BootSector(sector) || !IsFat32BootSector(sector)) return std::nullopt;
  return Fat32Geometry(sector, startSector);
}

void FatFileSystem::Scan(SCANJOB& job) const { ScanFatFolder(job, job.root); }

std::unique_ptr<ItemStream> FatFileSystem::OpenStream(const Volume& volume, const NODE& item) const {
  return OpenFatStream(volume, item);
}

DataIntactness FatFileSystem::JudgeIntact(IntactJudge& judge, const NODE& node) const {
  const VOLUMEGEOMETRY& v = judge.JudgedVolume().Geometry();
  const std::uint32_t clusterBytes = FatClusterBytes(v);
  const std::uint32_t limit = FatClusterLimit(v);
  if (clusterBytes == 0 || node.id < FAT_FIRST_CLUSTER || node.id >= limit) return DATA_NOT_JUDGED;
  const std::uint64_t wanted = (node.size + clusterBytes - 1) / clusterBytes;
  const std::uint64_t count = std::min<std::uint64_t>(wanted, limit - node.id);
  if (count > kMaxJudgedFatClusters) return DATA_NOT_JUDGED;
  // Deleting a file clears its chain, so an entry in use means another file
  // took the cluster, even where that file's chain happens to be as long as
  // this one's would be (the save then copies the newer file's data).
  for (std::uint64_t i = 0; i < count; ++i) {
    if (KeptFatEntry(judge, static_cast<std::uint32_t>(node.id + i)) != 0) return DATA_OVERWRITTEN;
  }
  return DATA_INTACT;
}
