#include "engine/disk/partition_volume.h"

#include <array>

#include "engine/disk/boot_probe.h"
#include "engine/disk/volume_label.h"
#include "engine/volume/boot_sector.h"

PARTITIONVOLUME ProbePartitionVolume(platform::SourceDevice& device, const PARTITION& partition,
                                     std::uint32_t sectorSize) {
  PARTITIONVOLUME found;
  std::uint64_t offset = 0;
  if (__builtin_mul_overflow(partition.startSector, sectorSize, &offset)) return found;
  std::array<std::uint8_t, BOOT_SECTOR_SIZE> boot{};
  platform::ReadResult r = device.ReadAt(offset, boot.data(), boot.size());
  if (r.error != 0 || r.bytesRead != boot.size()) return found;
  std::optional<PROBEDVOLUME> probed = ProbeBootSector(boot);
  if (!probed) return found;
  found.fileSystemKind = probed->fileSystemKind;
  found.label = ReadVolumeLabel(device, offset, boot);
  return found;
}
