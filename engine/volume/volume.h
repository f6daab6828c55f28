#pragma once
// An open volume: the device it lies on, its geometry and its file system,
// as a value. Several may be open at once in one process (the partitions of
// one disk, or two sources compared); nothing here is global. A whole disk
// without a recognised file system is a volume too, of kind FS_NONE, whose
// geometry spans the device.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "engine/volume/source_view.h"
#include "engine/volume/volume_geometry.h"

class FileSystem;

// What a file system keeps about one open volume beyond its geometry, loaded
// once when the volume opens (NTFS: where the master file table lies).
class VOLUMESTATE {
 public:
  virtual ~VOLUMESTATE() = default;
};

class Volume {
 public:
  Volume(SourceView device, const VOLUMEGEOMETRY& geometry);

  // The device the volume lies on; sector numbers count from its start.
  const SourceView& Device() const { return device_; }
  const VOLUMEGEOMETRY& Geometry() const { return geometry_; }
  // The file system the volume was recognised as; null for a volume without one.
  const FileSystem* Driver() const { return fileSystem_; }
  // The volume's sector size; never 0 (a record that says 0 reads as 512).
  std::uint32_t SectorBytes() const;
  // Sectors of the device, in the volume's sector size (a last partial sector counts).
  std::uint64_t DeviceSectors() const;
  // Sectors the volume claims that the device does not hold (a truncated image).
  std::uint64_t MissingSectors() const;

  // Reads buffer.size() bytes from sector firstSector of the device, zeros
  // wherever nothing could be read. What lies past the device's end inside
  // the volume is reported unread (ENODATA): the volume says it should be
  // there. Past the volume's end nothing is missing.
  // keepReading may end sector-by-sector retries early (see SourceView::Read).
  READREPORT ReadSectors(std::span<std::uint8_t> buffer, std::uint64_t firstSector,
                         ReadEffort effort = ReadEffort::Sectors, const KeepReading& keepReading = {}) const;

  // Bytes of count from firstSector on that a read would report unread
  // without trying: regions the device's map marks unreadable, and what
  // lies past the device's end inside the volume.
  std::uint64_t KnownUnreadBytes(std::uint64_t firstSector, std::uint64_t count) const;

  VOLUMESTATE* State() const { return state_.get(); }
  void SetState(std::unique_ptr<VOLUMESTATE> state) { state_ = std::move(state); }

 private:
  SourceView device_;
  VOLUMEGEOMETRY geometry_;
  const FileSystem* fileSystem_ = nullptr;
  std::unique_ptr<VOLUMESTATE> state_;
};

// The geometry recognition finds in a boot sector at startSector, asking the
// registered file systems in order; nothing when none recognises it.
std::optional<VOLUMEGEOMETRY> RecogniseBootSector(std::span<const std::uint8_t> bootSector, std::uint64_t startSector);

// Recognises the volume whose boot sector lies at startSector of device (or,
// when that is not one, at alternateSector; the start stays startSector) and
// loads what its file system needs. Both are counted in sectors of
// sectorBytes bytes, the device's own size when 0; the volume's geometry
// counts in its own sector size, into which they are converted. Nothing when
// no file system recognises it, it cannot be loaded, or its start does not
// fall on one of its own sectors.
std::unique_ptr<Volume> OpenVolumeAt(const SourceView& device, std::uint64_t startSector,
                                     std::uint64_t alternateSector = 0, std::uint32_t sectorBytes = 0);
// The whole device as a volume without a file system.
std::unique_ptr<Volume> OpenWholeDevice(const SourceView& device);
