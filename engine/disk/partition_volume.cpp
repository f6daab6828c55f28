/*
 * Reads the boot sector at a partition's start and, when it is recognised, reports its file-system
 * kind and label. An overflowing offset, a sector past the device's end or an unclean read leaves
 * both at their defaults.
 */
#include "engine/disk/partition_volume.h"

#include <array>

#include "engine/disk/boot_probe.h"
#include "engine/disk/boot_probe.h"
#include "engine/volume/boot_sector.h"

PARTITIONVOLUME ProbePartitionVolume(const SourceView& device, const PARTITION& partition,
                                     std::uint32_t sectorSize) {
  PARTITIONVOLUME found;
  std::uint64_t offset = 0;
  if (__builtin_mul_overflow(partition.startSector, sectorSize, &offset)) return found;
  std::array<std::uint8_t, BOOT_SECTOR_SIZE> boot{};
  // Written this way so that offset plus the boot sector's size cannot wrap.
  if (offset > device.Size() || boot.size() > device.Size() - offset) return found;
  if (!device.Read(offset, boot, ReadEffort::Once).Clean()) return found;
  std::optional<PROBEDVOLUME> probed = ProbeBootSector(boot);
  if (!probed) return found;
  found.fileSystemKind = probed->fileSystemKind;
  found.label = ReadVolumeLabel(device, offset, boot);
  return found;
}
