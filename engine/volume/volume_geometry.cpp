/*
 * Converts between the engine's VOLUMEGEOMETRY and the packed VOLUMEINFO record, copying the
 * fields every kind shares; a non-null FileSystem then fills or reads the union fields whose
 * meaning depends on the kind.
 */
#include "engine/volume/volume_geometry.h"

#include "engine/volume/file_system.h"

VOLUMEINFO ToVolumeInfo(const VOLUMEGEOMETRY& g, const FileSystem* fileSystem) {
  VOLUMEINFO v{};
  v.alternateBootSector = g.alternateBootSector;
  v.volumeStartSector = g.volumeStartSector;
  v.totalSectors = g.totalSectors;
  v.volumeSerialNumber = g.volumeSerialNumber;
  v.bytesPerSector = g.bytesPerSector;
  // The record keeps one byte, so a larger count keeps only its low 8 bits (256 becomes 0).
  v.sectorsPerCluster = static_cast<std::uint8_t>(g.sectorsPerCluster);
  v.fileSystemKind = g.fileSystemKind;
  if (fileSystem != nullptr) fileSystem->PutRecordFields(g, v);
  return v;
}

VOLUMEGEOMETRY GeometryFromVolumeInfo(const VOLUMEINFO& v, const FileSystem* fileSystem) {
  VOLUMEGEOMETRY g;
  g.fileSystemKind = v.fileSystemKind;
  g.bytesPerSector = v.bytesPerSector;
  g.sectorsPerCluster = v.sectorsPerCluster;
  g.volumeStartSector = v.volumeStartSector;
  g.alternateBootSector = v.alternateBootSector;
  g.totalSectors = v.totalSectors;
  g.volumeSerialNumber = v.volumeSerialNumber;
  if (fileSystem != nullptr) fileSystem->TakeRecordFields(v, g);
  return g;
}
