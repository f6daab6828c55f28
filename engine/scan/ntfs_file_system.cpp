/*
 * Binds NTFS to the file-system interface. A boot sector is recognised only when it is long
 * enough, has a usable sector size and carries the NTFS marks; only then is geometry built from
 * it. Scanning, opening streams and judging clusters are handed to functions defined with the
 * scan.
 */
#include "engine/scan/ntfs_file_system.h"

#include "engine/scan/ntfs_scan.h"
#include "engine/volume/boot_sector.h"
#include "engine/volume/item_tree.h"

// Null when the volume has no state or its state is of another type, since the cast fails for
// anything but NTFSSTATE.
const NTFSSTATE* NtfsState(const Volume& volume) { return dynamic_cast<const NTFSSTATE*>(volume.State()); }

std::optional<VOLUMEGEOMETRY> NtfsFileSystem::Recognise(ByteSpan bootSector, std::uint64_t startSector) const {
  if (bootSector.size() < BOOT_SECTOR_SIZE) return std::nullopt;
  const BootSector sector = bootSector.first<BOOT_SECTOR_SIZE>();
  if (!HasUsableSectorSize(sector) || !IsNtfsBootSector(sector)) return std::nullopt;
  return NtfsGeometry(sector, startSector);
}

std::uint32_t NtfsFileSystem::RootId(const VOLUMEGEOMETRY&) const { return NTFS_ROOT_ID; }

void NtfsFileSystem::Scan(SCANJOB& job) const { ScanNtfs(job); }

std::unique_ptr<ItemStream> NtfsFileSystem::OpenStream(const Volume& volume, const NODE& item) const {
  return OpenNtfsStream(volume, item);
}

DataIntactness NtfsFileSystem::JudgeIntact(IntactJudge& judge, const NODE& item) const {
  return JudgeNtfsFile(judge, item);
}

void NtfsFileSystem::PutRecordFields(const VOLUMEGEOMETRY& g, VOLUMEINFO& v) const {
  v.mftCluster = g.mftCluster;
  v.mftMirrorCluster = g.mftMirrorCluster;
  // The data-sector fields are written as 0, and TakeRecordFields reads back only the four table
  // fields.
  v.dataSectorLow = 0;
  v.sectorsPerFileRecord = g.sectorsPerFileRecord;
  v.sectorsPerIndexRecord = g.sectorsPerIndexRecord;
  v.dataSectorTop = 0;
}

void NtfsFileSystem::TakeRecordFields(const VOLUMEINFO& v, VOLUMEGEOMETRY& g) const {
  g.mftCluster = v.mftCluster;
  g.mftMirrorCluster = v.mftMirrorCluster;
  g.sectorsPerFileRecord = v.sectorsPerFileRecord;
  g.sectorsPerIndexRecord = v.sectorsPerIndexRecord;
}
