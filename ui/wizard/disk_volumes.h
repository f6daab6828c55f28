#pragma once
// Volumes inside a disk or a disk image, as the desktop application offers
// them: the partitions of an image file that holds a disk, and the volumes
// the search for lost volumes finds. Each opens where it starts, from its
// backup boot sector when that is what found it.
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "engine/disk/partition.h"
#include "engine/disk/volume_search.h"

class CXtndListBox;

struct DISKVOLUMESOURCE {
  QString name;            // the text it is listed under
  QString path;            // the disk's device or the image file it lies in
  bool imageFile = false;  // path is an image file
  FOUNDVOLUME volume;
};

// A disk image's partitions, and the volumes at their starts.
struct IMAGEDISK {
  PARTITIONTABLE table;
  std::vector<FOUNDVOLUME> volumes;  // in table order; partitions without one are left out
};

// The partition table of the file at path and its volumes; nothing when the
// file cannot be opened or holds no table.
std::optional<IMAGEDISK> ReadImageDisk(const QString& path);

// "Partition 2: FAT16 "SIXTEEN" (16.00 MB)"; a partition without a volume
// reads "Partition 3: no volume (16.00 MB)".
QString PartitionText(const PARTITION& partition, std::uint32_t sectorSize, const FOUNDVOLUME* volume);
// "Volume at sector 2048: FAT32 "DATA" (10.00 MB)".
QString FoundVolumeText(const FOUNDVOLUME& volume);

void ShowDiskVolumeInformation(CXtndListBox& list, const DISKVOLUMESOURCE& source);

// Opens the volume as the session's source; OpenSource's answer.
int OpenDiskVolume(const DISKVOLUMESOURCE& source);
