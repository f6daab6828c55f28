#include "engine/filesystems/volume_opening.h"

#include <array>

#include "engine/filesystems/file_system_table.h"

namespace {

constexpr std::size_t kBootSectorBytes = 512;

}  // namespace

std::optional<VOLUMEGEOMETRY> RecogniseBootSector(std::span<const std::uint8_t> bootSector, std::uint64_t startSector) {
  for (const FileSystem* fileSystem : FileSystems()) {
    if (std::optional<VOLUMEGEOMETRY> geometry = fileSystem->Recognise(bootSector, startSector)) return geometry;
  }
  return std::nullopt;
}

namespace {

// The geometry of the boot sector at sector (of sectorBytes) of device for a
// volume that starts at startSector. A volume counts its start in its own
// sectors, which may be larger than the device's (a 4096-byte exFAT volume
// in an image file); one that does not begin on such a sector has no start.
std::optional<VOLUMEGEOMETRY> RecogniseAt(const SourceView& device, std::uint64_t sector, std::uint64_t sectorBytes,
                                          std::uint64_t startSector) {
  std::array<std::uint8_t, kBootSectorBytes> boot{};
  std::uint64_t offset = 0;
  std::uint64_t startBytes = 0;
  if (__builtin_mul_overflow(sector, sectorBytes, &offset)) return std::nullopt;
  if (__builtin_mul_overflow(startSector, sectorBytes, &startBytes)) return std::nullopt;
  if (!device.Read(offset, boot).Clean()) return std::nullopt;
  std::optional<VOLUMEGEOMETRY> geometry = RecogniseBootSector(boot, startSector);
  const std::uint64_t own = geometry ? geometry->bytesPerSector : sectorBytes;
  if (own == 0 || own == sectorBytes) return geometry;
  if (startBytes % own != 0) return std::nullopt;
  return RecogniseBootSector(boot, startBytes / own);
}

std::unique_ptr<Volume> Loaded(std::unique_ptr<Volume> volume) {
  if (volume->Driver() == nullptr || !volume->Driver()->Load(*volume)) return nullptr;
  return volume;
}

}  // namespace

namespace {

// The geometry found at startSector (else at alternateSector), both counted
// in sectors of unit bytes.
std::optional<VOLUMEGEOMETRY> RecogniseEither(const SourceView& device, std::uint64_t startSector,
                                              std::uint64_t alternateSector, std::uint64_t unit) {
  std::optional<VOLUMEGEOMETRY> geometry = RecogniseAt(device, startSector, unit, startSector);
  if (!geometry && alternateSector != 0) geometry = RecogniseAt(device, alternateSector, unit, startSector);
  if (geometry) geometry->alternateBootSector = alternateSector;
  return geometry;
}

// sector, counted in sectors of from bytes, counted in sectors of to bytes;
// nothing when it does not fall on the start of one.
std::optional<std::uint64_t> Recounted(std::uint64_t sector, std::uint64_t from, std::uint64_t to) {
  std::uint64_t byte = 0;
  if (__builtin_mul_overflow(sector, from, &byte) || byte % to != 0) return std::nullopt;
  return byte / to;
}

}  // namespace

std::unique_ptr<Volume> OpenVolumeAt(const SourceView& device, std::uint64_t startSector,
                                     std::uint64_t alternateSector, std::uint32_t sectorBytes) {
  const std::uint64_t unit = sectorBytes != 0 ? sectorBytes : device.SectorSize();
  std::optional<VOLUMEGEOMETRY> geometry = RecogniseEither(device, startSector, alternateSector, unit);
  // A table may count in other sectors than its volume's own (a disk of
  // 512-byte sectors holding a volume of 4096-byte ones): the geometry counts
  // in the volume's, so the places are counted again in those.
  const std::uint64_t own = geometry ? geometry->bytesPerSector : unit;
  if (own != unit) {
    const std::optional<std::uint64_t> start = Recounted(startSector, unit, own);
    const std::optional<std::uint64_t> alternate = Recounted(alternateSector, unit, own);
    if (!start || !alternate) return nullptr;
    geometry = RecogniseEither(device, *start, *alternate, own);
    if (!geometry || geometry->bytesPerSector != own) return nullptr;
  }
  // A file system that keeps a whole backup boot region (exFAT) is asked for
  // it where the volume starts; its geometry counts in the volume's sectors.
  for (const FileSystem* fileSystem : FileSystems()) {
    if (!geometry) geometry = fileSystem->RecogniseBackup(device, startSector, static_cast<std::uint32_t>(unit));
  }
  if (!geometry) return nullptr;
  return Loaded(std::make_unique<Volume>(device, *geometry, FindFileSystem(geometry->fileSystemKind)));
}

std::unique_ptr<Volume> OpenWholeDevice(const SourceView& device) {
  VOLUMEGEOMETRY geometry;
  geometry.bytesPerSector = static_cast<std::uint16_t>(device.SectorSize());
  geometry.totalSectors = device.Size() / device.SectorSize();
  geometry.fileSystemKind = FS_NONE;
  return std::make_unique<Volume>(device, geometry, nullptr);
}
