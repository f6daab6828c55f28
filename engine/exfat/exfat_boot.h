#pragma once
// Recognising an exFAT volume from its boot region: twelve sectors holding
// the boot sector, eight extended boot sectors, the OEM parameters, a
// reserved sector and a sector filled with the checksum of the eleven before
// it. A second copy follows at sector 12. Recognition is a pure function of
// those bytes; only ReadExfatBootRegion reads a device.
#include <cstdint>
#include <optional>

#include "engine/volume/byte_reader.h"
#include "engine/volume/source_view.h"
#include "engine/volume/volume_geometry.h"

inline constexpr std::uint32_t EXFAT_BOOT_REGION_SECTORS = 12;
inline constexpr std::uint32_t EXFAT_FIRST_CLUSTER = 2;

// Where things lie on a recognised volume. Every invariant below holds for a
// geometry the functions here return.
struct EXFATGEOMETRY {
  std::uint64_t volumeLength = 0;       // sectors; >= clusterHeapOffset + clusters of the heap
  std::uint32_t fatOffset = 0;          // sectors from the volume's start; >= 24
  std::uint32_t fatLength = 0;          // sectors of one FAT; holds clusterCount + 2 entries
  std::uint32_t clusterHeapOffset = 0;  // sectors; >= fatOffset + fatLength * fatCount
  std::uint32_t clusterCount = 0;       // 1 to 0xFFFFFFF5
  std::uint32_t rootCluster = 0;        // a cluster of the heap
  std::uint32_t volumeSerial = 0;
  std::uint16_t revision = 0;
  std::uint16_t volumeFlags = 0;
  std::uint8_t bytesPerSectorShift = 0;     // 9 to 12
  std::uint8_t sectorsPerClusterShift = 0;  // bytesPerSectorShift + this <= 25
  std::uint8_t fatCount = 0;                // 1 or 2
  std::uint8_t percentInUse = 0;            // 0xFF when unknown

  std::uint32_t BytesPerSector() const { return 1u << bytesPerSectorShift; }
  std::uint32_t SectorsPerCluster() const { return 1u << sectorsPerClusterShift; }
  std::uint32_t ClusterBytes() const { return 1u << (bytesPerSectorShift + sectorsPerClusterShift); }
  // One past the last cluster of the heap: valid clusters c have 2 <= c < this.
  std::uint64_t ClusterLimit() const { return std::uint64_t{clusterCount} + EXFAT_FIRST_CLUSTER; }
  bool IsHeapCluster(std::uint64_t cluster) const { return cluster >= EXFAT_FIRST_CLUSTER && cluster < ClusterLimit(); }
  // Byte offset of a heap cluster from the volume's start.
  std::uint64_t ClusterOffset(std::uint32_t cluster) const {
    return (std::uint64_t{clusterHeapOffset} << bytesPerSectorShift) +
           (std::uint64_t{cluster - EXFAT_FIRST_CLUSTER} << (bytesPerSectorShift + sectorsPerClusterShift));
  }
  // Byte offset of the FAT in use (the second when the volume flags say so).
  // Whether the volume flags make the second FAT and bitmap the active ones.
  bool UsesSecondFat() const { return fatCount == 2 && (volumeFlags & 1) != 0; }
  std::uint64_t ActiveFatOffset() const {
    return (std::uint64_t{fatOffset} + (UsesSecondFat() ? fatLength : 0)) << bytesPerSectorShift;
  }
};

// The geometry a boot sector describes (at least its first 512 bytes), or
// nothing when any field breaks the format's rules. Checks no checksum.
std::optional<EXFATGEOMETRY> ExfatGeometryFromBootSector(ByteSpan sector);

// The engine's form of a geometry, for the volume whose boot sector lies at
// startSector (in the volume's own sectors) of its device.
VOLUMEGEOMETRY ExfatVolumeGeometry(const EXFATGEOMETRY& geometry, std::uint64_t startSector);

// The boot checksum of the first eleven sectors of region, each sectorBytes
// long; the volume flags and percent-in-use bytes, which change while the
// volume is used, are left out.
std::uint32_t ExfatBootChecksum(ByteSpan region, std::uint32_t sectorBytes);

// The geometry of a whole boot region (twelve sectors of the size its boot
// sector names): the boot sector must pass and every word of the checksum
// sector must equal the checksum.
std::optional<EXFATGEOMETRY> CheckExfatBootRegion(ByteSpan region);

struct EXFATBOOTREAD {
  std::optional<EXFATGEOMETRY> geometry;  // empty when neither region passed
  bool fromBackup = false;                // the main region failed and the backup passed
  int error = 0;                          // errno of a failed read, when that is why
};

// Reads the main boot region of the volume at volumeOffset bytes of device
// and, when it fails, the backup (trying each sector size, since the main
// boot sector that names it may be the damaged part).
EXFATBOOTREAD ReadExfatBootRegion(const SourceView& device, std::uint64_t volumeOffset);
