#include "engine/disk/boot_probe.h"

#include <vector>

#include "engine/volume/boot_sector.h"
#include "engine/volume/fat_bpb.h"
#include "engine/volume/volume_info.h"

namespace {

std::optional<PROBEDVOLUME> ProbeNtfs(BootSector s) {
  if (!IsNtfsBootSector(s)) return std::nullopt;
  PROBEDVOLUME v;
  v.fileSystemKind = FS_NTFS;
  v.bytesPerSector = Le16(s, 0x0B);
  v.totalSectors = Le64(s, 0x28);
  v.backupSector = v.totalSectors;
  v.serialNumber = Le64(s, 0x48);
  return v;
}

std::optional<PROBEDVOLUME> ProbeFat(BootSector s) {
  std::optional<FATBPB> bpb = ReadFatBpb(s);
  bool fat32 = IsFat32BootSector(s) != 0;
  if (bpb && bpb->entryBits == 32 && !fat32) bpb.reset();
  if (!fat32 && !IsFat16BootSector(s) && !bpb) return std::nullopt;
  PROBEDVOLUME v;
  v.bytesPerSector = Le16(s, 0x0B);
  std::uint16_t smallTotal = Le16(s, 0x13);
  v.totalSectors = smallTotal != 0 ? smallTotal : Le32(s, 0x20);
  if (fat32) {
    v.fileSystemKind = FS_FAT32;
    std::uint16_t backup = Le16(s, 0x32);
    v.backupSector = backup == 0xFFFF ? 0 : backup;
    v.serialNumber = Le32(s, 0x43);
  } else {
    v.fileSystemKind = bpb && bpb->entryBits == 12 ? FS_FAT12 : FS_FAT16;
    v.serialNumber = Le32(s, 0x27);
  }
  return v;
}

std::optional<std::vector<std::uint8_t>> ReadBytes(platform::SourceDevice& device, std::uint64_t offset,
                                                   std::size_t count) {
  std::vector<std::uint8_t> bytes(count);
  platform::ReadResult r = device.ReadAt(offset, bytes.data(), count);
  if (r.error != 0 || r.bytesRead != count) return std::nullopt;
  return bytes;
}

}  // namespace

std::optional<PROBEDVOLUME> ProbeBootSector(ByteSpan sector) {
  if (sector.size() < BOOT_SECTOR_SIZE) return std::nullopt;
  BootSector s = sector.first<BOOT_SECTOR_SIZE>();
  // FAT first: the NTFS test also accepts a small FAT16 or FAT12 boot
  // sector, whose 32-bit total is 0 and whose drive number is 0x80 at 0x24.
  std::optional<PROBEDVOLUME> found = ProbeFat(s);
  if (!found) found = ProbeNtfs(s);
  // A sector size of 0 passes the FAT16 test but leaves nothing to address.
  if (found && found->bytesPerSector == 0) return std::nullopt;
  return found;
}

bool FileSystemFollows(platform::SourceDevice& device, std::uint64_t volumeOffset, ByteSpan bootSector) {
  std::optional<PROBEDVOLUME> probed = ProbeBootSector(bootSector);
  if (!probed) return false;
  const std::uint64_t sectorBytes = probed->bytesPerSector;
  std::uint64_t structure = 0;
  if (probed->fileSystemKind == FS_NTFS) {
    std::uint64_t clusterBytes = sectorBytes * Le8(bootSector, 0x0D);
    if (__builtin_mul_overflow(Le64(bootSector, 0x30), clusterBytes, &structure)) return false;
  } else {
    structure = sectorBytes * Le16(bootSector, 0x0E);
  }
  if (__builtin_add_overflow(structure, volumeOffset, &structure)) return false;
  std::optional<std::vector<std::uint8_t>> bytes = ReadBytes(device, structure, 4);
  if (!bytes) return false;
  const std::vector<std::uint8_t>& b = *bytes;
  if (probed->fileSystemKind == FS_NTFS) return b[0] == 'F' && b[1] == 'I' && b[2] == 'L' && b[3] == 'E';
  // The first FAT entry holds the media byte with every higher bit set (the
  // second entry's bits change with the volume's clean-shutdown state).
  bool media = b[0] == Le8(bootSector, 0x15) && b[1] == 0xFF;
  if (probed->fileSystemKind != FS_FAT32) return media;
  return media && b[2] == 0xFF && (b[3] & 0x0F) == 0x0F;
}
