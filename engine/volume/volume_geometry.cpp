#include "engine/volume/volume_geometry.h"

#include <algorithm>
#include <bit>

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

VOLUMEINFO ToVolumeInfo(const VOLUMEGEOMETRY& g) {
  VOLUMEINFO v{};
  v.alternateBootSector = g.alternateBootSector;
  v.volumeStartSector = g.volumeStartSector;
  v.totalSectors = g.totalSectors;
  v.volumeSerialNumber = g.volumeSerialNumber;
  v.bytesPerSector = g.bytesPerSector;
  v.sectorsPerCluster = static_cast<std::uint8_t>(g.sectorsPerCluster);
  v.fileSystemKind = g.fileSystemKind;
  if (g.fileSystemKind == FS_EXFAT) {
    PutExfatFields(g, v);
    return v;
  }
  if (g.fileSystemKind == FS_NTFS) {
    v.mftCluster = g.mftCluster;
    v.mftMirrorCluster = g.mftMirrorCluster;
    v.dataSectorLow = 0;
    v.sectorsPerFileRecord = g.sectorsPerFileRecord;
    v.sectorsPerIndexRecord = g.sectorsPerIndexRecord;
    v.dataSectorTop = 0;
    return v;
  }
  v.fat1Sector = g.fat1Sector;
  v.fat2Sector = g.fat2Sector;
  v.dataSector = g.dataSector;
  v.fatEntryCount = g.fatEntryCount;
  // The record keeps the low 16 bits; the FATs' real size follows from their sectors.
  v.sectorsPerFat = static_cast<std::uint16_t>(g.sectorsPerFat);
  v.fatKind = g.fatKind;
  return v;
}

VOLUMEGEOMETRY GeometryFromVolumeInfo(const VOLUMEINFO& v) {
  VOLUMEGEOMETRY g;
  g.fileSystemKind = v.fileSystemKind;
  g.bytesPerSector = v.bytesPerSector;
  g.sectorsPerCluster = v.sectorsPerCluster;
  g.volumeStartSector = v.volumeStartSector;
  g.alternateBootSector = v.alternateBootSector;
  g.totalSectors = v.totalSectors;
  g.volumeSerialNumber = v.volumeSerialNumber;
  if (v.fileSystemKind == FS_EXFAT) {
    TakeExfatFields(v, g);
    return g;
  }
  if (v.fileSystemKind == FS_NTFS) {
    g.mftCluster = v.mftCluster;
    g.mftMirrorCluster = v.mftMirrorCluster;
    g.sectorsPerFileRecord = v.sectorsPerFileRecord;
    g.sectorsPerIndexRecord = v.sectorsPerIndexRecord;
    return g;
  }
  g.fat1Sector = v.fat1Sector;
  g.fat2Sector = v.fat2Sector;
  g.dataSector = v.dataSector;
  g.fatEntryCount = v.fatEntryCount;
  g.fatKind = v.fatKind;
  // A FAT32 record holds only the low 16 bits of the FAT's size; the two FATs
  // lie back to back, so their distance is the whole size.
  g.sectorsPerFat = g.fat2Sector > g.fat1Sector ? static_cast<std::uint32_t>(std::min<std::uint64_t>(
                                                      g.fat2Sector - g.fat1Sector, 0xFFFFFFFFu))
                                                : v.sectorsPerFat;
  return g;
}
