#pragma once
// The one interface every file system sits behind, and the table they are
// registered in. Recognition, the scan, reading an item's data and judging
// whether a deleted item's data is intact are asked of the volume's file
// system; adding a file system is adding an entry to the table.
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/volume/byte_reader.h"
#include "engine/volume/node.h"
#include "engine/volume/source_view.h"
#include "engine/volume/volume_geometry.h"

class Volume;
class SourceView;
class ItemStream;
class IntactJudge;
struct SCANJOB;

enum DataIntactness : int {
  DATA_NOT_JUDGED = 0,   // live, a folder, carved, empty, no source, unreadable or damaged records
  DATA_INTACT = 1,       // every cluster the extraction would read is free
  DATA_OVERWRITTEN = 2,  // some of them (or the NTFS record itself) belong to another file now
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  virtual std::uint8_t Kind() const = 0;
  // The name the kind is shown under ("FAT32").
  virtual const char* Name() const = 0;
  // The geometry of a volume whose boot sector is bootSector at sector
  // startSector of its device; nothing when this file system does not own it.
  virtual std::optional<VOLUMEGEOMETRY> Recognise(ByteSpan bootSector, std::uint64_t startSector) const = 0;
  // The geometry from the copy of the boot record the file system keeps
  // near its start, for a volume at startSector (in sectors of sectorBytes)
  // whose boot sector is damaged; nothing when it keeps none there.
  virtual std::optional<VOLUMEGEOMETRY> RecogniseBackup(const SourceView& /*device*/, std::uint64_t /*startSector*/,
                                                        std::uint32_t /*sectorBytes*/) const {
    return std::nullopt;
  }
  // Reads what scans and reads need beyond the geometry; false when the
  // volume cannot be used.
  virtual bool Load(Volume& volume) const = 0;
  // The id of the root folder's node.
  virtual std::uint32_t RootId(const VOLUMEGEOMETRY& geometry) const = 0;
  // Adds the volume's deleted items below job.root.
  virtual void Scan(SCANJOB& job) const = 0;
  // The data of an item this file system's scan found.
  virtual std::unique_ptr<ItemStream> OpenStream(const Volume& volume, const NODE& item) const = 0;
  // Whether a deleted item's data still lies unclaimed, from the allocation records.
  virtual DataIntactness JudgeIntact(IntactJudge& judge, const NODE& item) const = 0;
  // Whether scan-information files keep the items' locations.
  virtual bool StoresLocations() const = 0;
  // The fields of the scan-information file's volume record that belong to
  // this file system, written from and read into a geometry (ToVolumeInfo and
  // GeometryFromVolumeInfo carry the fields every volume has).
  virtual void PutRecordFields(const VOLUMEGEOMETRY& geometry, VOLUMEINFO& record) const = 0;
  virtual void TakeRecordFields(const VOLUMEINFO& record, VOLUMEGEOMETRY& geometry) const = 0;
  // Whether two volume records of this file system describe the same volume
  // (a scan-information file's, and the source's now).
  virtual bool SameRecordedVolume(const VOLUMEINFO& recorded, const VOLUMEINFO& found) const {
    return std::memcmp(&recorded, &found, sizeof(VOLUMEINFO)) == 0;
  }
  // Whether an item's stream may locate less than its size on a sound
  // source, so that counting its missing bytes needs the stream opened.
  virtual bool MayMissData(const NODE&) const { return false; }
  // Where a volume keeps a copy of its boot sector (bootSector, which this
  // file system recognised as geometry), in sectors from the volume's start;
  // 0 when it keeps none.
  virtual std::uint64_t BackupBootSector(ByteSpan /*bootSector*/, const VOLUMEGEOMETRY& /*geometry*/) const {
    return 0;
  }
  // Where a copy of the boot sector may lie when the boot sector itself is
  // gone, in sectors from the volume's start; volumeSectors is the length of
  // the partition that holds the volume, 0 when not known.
  virtual std::vector<std::uint64_t> BackupBootSectorPlaces(std::uint64_t /*volumeSectors*/) const { return {}; }
  // For the search for volumes, which found bootSector (recognised by this
  // file system) at byte volumeOffset of device: whether the structure that
  // follows the boot area (a FAT, the master file table) lies where it says.
  // That tells a volume's own boot sector from a copy of it, whose volume
  // starts elsewhere. False when it does not, or when nothing is known.
  virtual bool StructureFollows(const SourceView& /*device*/, std::uint64_t /*volumeOffset*/,
                                ByteSpan /*bootSector*/) const {
    return false;
  }
  // The volume's label, read from device without opening the volume (so that
  // a list of volumes costs a few small reads each); "" when it has none or
  // it cannot be read.
  virtual std::string Label(const SourceView& /*device*/, std::uint64_t /*volumeOffset*/,
                            ByteSpan /*bootSector*/) const {
    return "";
  }
  // How the item's data is read, when the file system has more than one way
  // and which one applies depends on what is left on the disk; "" otherwise.
  virtual std::string DescribeRead(const Volume& /*volume*/, const NODE& /*item*/) const { return {}; }
};

