// exFAT's fields of the scan-information file's volume record: its cluster
// shift and root cluster stand where FAT keeps its kind and root entries.
#include <algorithm>
#include <bit>

#include "engine/exfat/exfat_file_system.h"

namespace {

constexpr std::uint32_t kLow16 = 0xFFFF;
constexpr std::uint8_t kMaxExfatClusterShift = 16;  // 32 MiB clusters of 512-byte sectors

void PutExfatFields(const VOLUMEGEOMETRY& g, VOLUMEINFO& v) {
  v.fat1Sector = g.fat1Sector;
  v.fat2Sector = g.fat2Sector;
  v.dataSector = g.dataSector;
  v.fatEntryCount = g.fatEntryCount;
  v.sectorsPerFat = static_cast<std::uint16_t>(g.sectorsPerFat & kLow16);
  v.clusterShift = static_cast<std::uint8_t>(std::countr_zero(g.sectorsPerCluster | (1u << kMaxExfatClusterShift)));
  v.sectorsPerCluster = static_cast<std::uint8_t>(g.sectorsPerCluster <= 0xFF ? g.sectorsPerCluster : 0);
  v.rootCluster = g.rootCluster;
}

// One FAT's length: the distance to the second FAT when there is one; else
// the smallest length with the stored low 16 bits that holds every entry
// (writers make a FAT no longer than its entries need, rounded to a cluster).
std::uint32_t ExfatFatSectors(const VOLUMEINFO& v) {
  if (v.fat2Sector > v.fat1Sector) {
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(v.fat2Sector - v.fat1Sector, 0xFFFFFFFFu));
  }
  if (v.bytesPerSector == 0) return v.sectorsPerFat;
  const std::uint64_t needed = (std::uint64_t{v.fatEntryCount} * 4 + v.bytesPerSector - 1) / v.bytesPerSector;
  return static_cast<std::uint32_t>(needed + ((v.sectorsPerFat - needed) & kLow16));
}

void TakeExfatFields(const VOLUMEINFO& v, VOLUMEGEOMETRY& g) {
  g.fat1Sector = v.fat1Sector;
  g.fat2Sector = v.fat2Sector;
  g.dataSector = v.dataSector;
  g.fatEntryCount = v.fatEntryCount;
  g.sectorsPerFat = ExfatFatSectors(v);
  g.sectorsPerCluster = 1u << std::min(v.clusterShift, kMaxExfatClusterShift);
  g.rootCluster = v.rootCluster;
}

}  // namespace

void ExfatFileSystem::PutRecordFields(const VOLUMEGEOMETRY& geometry, VOLUMEINFO& record) const {
  PutExfatFields(geometry, record);
}

void ExfatFileSystem::TakeRecordFields(const VOLUMEINFO& record, VOLUMEGEOMETRY& geometry) const {
  TakeExfatFields(record, geometry);
}
