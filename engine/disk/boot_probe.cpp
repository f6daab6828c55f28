#include "engine/disk/boot_probe.h"

#include <algorithm>
#include <string>

#include "engine/filesystems/file_system_table.h"
#include "engine/filesystems/volume_opening.h"
#include "engine/volume/file_system.h"
#include "engine/volume/volume.h"
#include "engine/volume/volume_info.h"

namespace {

// The parameter block's bytes that every copy of a boot sector repeats: the
// volume's sizes and where its structures lie (the label and serial number
// that follow are left out: a tool that renames a volume may leave the copy
// as it was).
constexpr std::size_t kParameterBlockStart = 0x0B;
constexpr std::size_t kParameterBlockEnd = 0x40;

}  // namespace

std::optional<PROBEDVOLUME> ProbeBootSector(ByteSpan sector) {
  const std::optional<VOLUMEGEOMETRY> geometry = RecogniseBootSector(sector, 0);
  if (!geometry) return std::nullopt;
  PROBEDVOLUME v;
  v.fileSystemKind = geometry->fileSystemKind;
  v.bytesPerSector = geometry->bytesPerSector;
  v.totalSectors = geometry->totalSectors;
  v.backupSector = FindFileSystem(geometry->fileSystemKind)->BackupBootSector(sector, *geometry);
  return v;
}

bool SameParameterBlock(ByteSpan a, ByteSpan b) {
  if (!Fits(a, 0, kParameterBlockEnd) || !Fits(b, 0, kParameterBlockEnd)) return false;
  return std::equal(a.begin() + kParameterBlockStart, a.begin() + kParameterBlockEnd, b.begin() + kParameterBlockStart);
}

bool FileSystemFollows(const SourceView& device, std::uint64_t volumeOffset, ByteSpan bootSector) {
  const std::optional<PROBEDVOLUME> probed = ProbeBootSector(bootSector);
  return probed && FindFileSystem(probed->fileSystemKind)->StructureFollows(device, volumeOffset, bootSector);
}

std::string ReadVolumeLabel(const SourceView& device, std::uint64_t volumeOffset, ByteSpan bootSector) {
  const std::optional<PROBEDVOLUME> probed = ProbeBootSector(bootSector);
  return probed ? FindFileSystem(probed->fileSystemKind)->Label(device, volumeOffset, bootSector) : "";
}
