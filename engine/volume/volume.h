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
  // fileSystem: the one of the geometry's kind; null for a volume without one.
  Volume(SourceView device, const VOLUMEGEOMETRY& geometry, const FileSystem* fileSystem);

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

  // The bytes of the device the volume may read: from its first sector to
  // its last (or the copy of its boot sector just past it); the whole device
  // for a volume without a file system (a whole disk).
  struct Extent {
    std::uint64_t begin;
    std::uint64_t end;
  };
  Extent ByteExtent() const;

  // Reads buffer.size() bytes from sector firstSector of the device, zeros
  // wherever nothing could be read. What lies outside the volume's extent is
  // never read, so a damaged pointer cannot hand out a neighbouring
  // partition's bytes; it and what lies past the device's end inside the
  // volume (a truncated image) are reported unread (ENODATA).
  // keepReading may end sector-by-sector retries early (see SourceView::Read).
  READREPORT ReadSectors(std::span<std::uint8_t> buffer, std::uint64_t firstSector,
                         ReadEffort effort = ReadEffort::Sectors, const KeepReading& keepReading = {}) const;

  // Bytes of count from firstSector on that a read would report unread
  // without trying: regions the device's map marks unreadable, what lies
  // past the device's end inside the volume, and what lies outside it.
  std::uint64_t KnownUnreadBytes(std::uint64_t firstSector, std::uint64_t count) const;

  VOLUMESTATE* State() const { return state_.get(); }
  void SetState(std::unique_ptr<VOLUMESTATE> state) { state_ = std::move(state); }

 private:
  SourceView device_;
  VOLUMEGEOMETRY geometry_;
  const FileSystem* fileSystem_ = nullptr;
  std::unique_ptr<VOLUMESTATE> state_;
};
