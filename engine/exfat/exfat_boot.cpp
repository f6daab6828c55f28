/*
 * Recognises an exFAT volume from its boot region and turns it into geometry. A sector is accepted
 * only with its fixed signature and fields that agree with one another. A whole region must also
 * carry its checksum sector. ReadExfatBootRegion tries the main region, then a backup at each
 * possible sector size. ExfatVolumeGeometry maps the result into the shared volume geometry.
 */
#include "engine/exfat/exfat_boot.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "engine/exfat/exfat_layout.h"

namespace {

constexpr std::uint8_t kMinSectorShift = 9;
constexpr std::uint8_t kMaxSectorShift = 12;
constexpr std::uint8_t kMaxClusterShift = 25;  // 32 MiB clusters
constexpr std::uint32_t kMaxClusterCount = 0xFFFFFFF5;
constexpr std::uint32_t kMinFatOffset = 24;  // after the main and backup boot regions

bool HasSignature(ByteSpan sector) {
  static constexpr std::uint8_t kJump[3] = {0xEB, 0x76, 0x90};
  static constexpr char kName[8] = {'E', 'X', 'F', 'A', 'T', ' ', ' ', ' '};
  if (!Fits(sector, 0, sizeof(EXFATBOOTSECTOR))) return false;
  if (std::memcmp(sector.data(), kJump, sizeof kJump) != 0) return false;
  if (std::memcmp(sector.data() + offsetof(EXFATBOOTSECTOR, fileSystemName), kName, sizeof kName) != 0) return false;
  const auto zeros = sector.subspan(offsetof(EXFATBOOTSECTOR, mustBeZero), sizeof(EXFATBOOTSECTOR::mustBeZero));
  return std::all_of(zeros.begin(), zeros.end(), [](std::uint8_t b) { return b == 0; }) &&
         Le16(sector, offsetof(EXFATBOOTSECTOR, bootSignature)) == 0xAA55;
}

EXFATGEOMETRY ReadFields(ByteSpan sector) {
  EXFATGEOMETRY g;
  g.volumeLength = Le64(sector, offsetof(EXFATBOOTSECTOR, volumeLength));
  g.fatOffset = Le32(sector, offsetof(EXFATBOOTSECTOR, fatOffset));
  g.fatLength = Le32(sector, offsetof(EXFATBOOTSECTOR, fatLength));
  g.clusterHeapOffset = Le32(sector, offsetof(EXFATBOOTSECTOR, clusterHeapOffset));
  g.clusterCount = Le32(sector, offsetof(EXFATBOOTSECTOR, clusterCount));
  g.rootCluster = Le32(sector, offsetof(EXFATBOOTSECTOR, firstClusterOfRootDirectory));
  g.volumeSerial = Le32(sector, offsetof(EXFATBOOTSECTOR, volumeSerialNumber));
  g.revision = Le16(sector, offsetof(EXFATBOOTSECTOR, fileSystemRevision));
  g.volumeFlags = Le16(sector, offsetof(EXFATBOOTSECTOR, volumeFlags));
  g.bytesPerSectorShift = Le8(sector, offsetof(EXFATBOOTSECTOR, bytesPerSectorShift));
  g.sectorsPerClusterShift = Le8(sector, offsetof(EXFATBOOTSECTOR, sectorsPerClusterShift));
  g.fatCount = Le8(sector, offsetof(EXFATBOOTSECTOR, numberOfFats));
  g.percentInUse = Le8(sector, offsetof(EXFATBOOTSECTOR, percentInUse));
  return g;
}

// The rules that tie the fields together, in 64-bit arithmetic so no sum wraps.
bool IsConsistent(const EXFATGEOMETRY& g) {
  if (g.bytesPerSectorShift < kMinSectorShift || g.bytesPerSectorShift > kMaxSectorShift) return false;
  // Caps the cluster at 2^25 bytes; for example, 512-byte sectors (shift 9) allow up to 2^16
  // sectors per cluster.
  if (g.sectorsPerClusterShift > kMaxClusterShift - g.bytesPerSectorShift) return false;
  if (g.fatCount != 1 && g.fatCount != 2) return false;
  if (g.clusterCount == 0 || g.clusterCount > kMaxClusterCount) return false;
  if (g.fatOffset < kMinFatOffset) return false;
  // Four bytes per FAT entry, counted as clusterCount + EXFAT_FIRST_CLUSTER. For example, a FAT of
  // 8 sectors at shift 9 holds 4096 bytes, or 1024 entries.
  const std::uint64_t fatBytesNeeded = (std::uint64_t{g.clusterCount} + EXFAT_FIRST_CLUSTER) * 4;
  if ((std::uint64_t{g.fatLength} << g.bytesPerSectorShift) < fatBytesNeeded) return false;
  // The heap must start after all FATs, and the volume must hold the whole heap.
  if (g.clusterHeapOffset < std::uint64_t{g.fatOffset} + std::uint64_t{g.fatLength} * g.fatCount) return false;
  const std::uint64_t heapSectors = std::uint64_t{g.clusterCount} << g.sectorsPerClusterShift;
  if (g.volumeLength < g.clusterHeapOffset + heapSectors) return false;
  return g.IsHeapCluster(g.rootCluster);
}

}  // namespace

std::optional<EXFATGEOMETRY> ExfatGeometryFromBootSector(ByteSpan sector) {
  if (!HasSignature(sector)) return std::nullopt;
  EXFATGEOMETRY g = ReadFields(sector);
  if (!IsConsistent(g)) return std::nullopt;
  return g;
}

VOLUMEGEOMETRY ExfatVolumeGeometry(const EXFATGEOMETRY& g, std::uint64_t startSector) {
  VOLUMEGEOMETRY v;
  v.fileSystemKind = FS_EXFAT;
  v.bytesPerSector = static_cast<std::uint16_t>(g.BytesPerSector());
  v.sectorsPerCluster = g.SectorsPerCluster();
  v.volumeStartSector = startSector;
  v.totalSectors = g.volumeLength;
  v.volumeSerialNumber = g.volumeSerial;
  v.fat1Sector = startSector + g.fatOffset;
  // 0 stands for no second FAT; positions are absolute sectors.
  v.fat2Sector = g.fatCount == 2 ? v.fat1Sector + g.fatLength : 0;
  v.dataSector = startSector + g.clusterHeapOffset;
  v.fatEntryCount = g.clusterCount + EXFAT_FIRST_CLUSTER;
  v.sectorsPerFat = g.fatLength;
  v.rootCluster = g.rootCluster;
  return v;
}

std::uint32_t ExfatBootChecksum(ByteSpan region, std::uint32_t sectorBytes) {
  // Covers the first 11 sectors, or less when region is shorter. volumeFlags and percentInUse are
  // skipped, so those fields may change without the checksum changing.
  const std::size_t length = std::min<std::size_t>(region.size(), std::size_t{sectorBytes} * 11);
  std::uint32_t checksum = 0;
  for (std::size_t i = 0; i < length; ++i) {
    if (i == offsetof(EXFATBOOTSECTOR, volumeFlags) || i == offsetof(EXFATBOOTSECTOR, volumeFlags) + 1 ||
        i == offsetof(EXFATBOOTSECTOR, percentInUse)) {
      continue;
    }
    // Rotates the sum right by one bit before adding each byte.
    checksum = ((checksum & 1) ? 0x80000000u : 0) + (checksum >> 1) + region[i];
  }
  return checksum;
}

std::optional<EXFATGEOMETRY> CheckExfatBootRegion(ByteSpan region) {
  std::optional<EXFATGEOMETRY> g = ExfatGeometryFromBootSector(region);
  if (!g) return std::nullopt;
  const std::uint32_t sectorBytes = g->BytesPerSector();
  // The whole region must be present, since the checksum sector lies inside it.
  if (!Fits(region, 0, std::size_t{sectorBytes} * EXFAT_BOOT_REGION_SECTORS)) return std::nullopt;
  const std::uint32_t checksum = ExfatBootChecksum(region, sectorBytes);
  const std::size_t checksumSector = std::size_t{sectorBytes} * 11;
  // Sector 11 must repeat the checksum every 4 bytes; for example, with 512-byte sectors it holds
  // 128 copies starting at byte 5632.
  for (std::size_t offset = 0; offset < sectorBytes; offset += 4) {
    if (Le32(region, checksumSector + offset) != checksum) return std::nullopt;
  }
  return g;
}

namespace {

// The bytes at offset; zeros past the device's end or where a read failed.
std::vector<std::uint8_t> ReadRegion(const SourceView& device, std::uint64_t offset, std::size_t count, int& error) {
  std::vector<std::uint8_t> bytes(count);
  const READREPORT read = device.Read(offset, bytes);
  if (!read.Clean() && error == 0) error = read.FirstError();
  return bytes;
}

}  // namespace

EXFATBOOTREAD ReadExfatBootRegion(const SourceView& device, std::uint64_t volumeOffset) {
  EXFATBOOTREAD result;
  int error = 0;
  const std::vector<std::uint8_t> main =
      ReadRegion(device, volumeOffset, std::size_t{EXFAT_BOOT_REGION_SECTORS} << kMaxSectorShift, error);
  result.geometry = CheckExfatBootRegion(main);
  // The backup follows a main region of EXFAT_BOOT_REGION_SECTORS sectors, so its place depends on
  // the sector size; each size from 512 to 4096 is tried.
  for (std::uint8_t shift = kMinSectorShift; !result.geometry && shift <= kMaxSectorShift; ++shift) {
    const std::size_t regionBytes = std::size_t{EXFAT_BOOT_REGION_SECTORS} << shift;
    const std::vector<std::uint8_t> backup = ReadRegion(device, volumeOffset + regionBytes, regionBytes, error);
    result.geometry = CheckExfatBootRegion(backup);
    // A backup is believed only for the sector size it names itself.
    if (result.geometry && result.geometry->bytesPerSectorShift != shift) result.geometry.reset();
    result.fromBackup = result.geometry.has_value();
  }
  // error holds the first failed read of all attempts, and is kept only when no region checked
  // out.
  if (!result.geometry) result.error = error;
  return result;
}
