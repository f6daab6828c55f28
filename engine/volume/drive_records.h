#pragma once
// The drive records the wizard and the command line show: one per disk, one
// per partition, one per logical volume, in three flat lists filled disk by
// disk. No record points into another list; a disk's partitionCount says how
// many partition records that follow its predecessors' belong to it, and a
// partition's volumeCount does the same for volumes.
//
// Everything here is plain logic on property values; the system is asked by
// platform/drive_discovery, and DiscoverDrives joins the two.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/drive_discovery/drive_properties.h"

struct PHYSICALMEDIA {
  std::u16string name;            // "Disk # N (465.76 GB)"
  std::u16string size;            // bytes, decimal
  std::u16string serialNumber;    // "N/A" when none is known
  std::u16string interfaceType;
  std::u16string mediaType;
  std::u16string model;
  std::u16string partitions;
  std::u16string totalCylinders;
  std::u16string totalHeads;
  std::u16string totalSectors;
  std::int32_t partitionCount = 0;  // partition records that follow for this disk
  std::string devicePath;           // the whole-disk device the wizard opens
};

struct PHYSICALMEDIAPARTITION {
  std::u16string name;     // device id and size, "/dev/sda1 (100.00 MB)"
  std::u16string size;
  std::u16string boot;     // "Yes" or "No"
  std::u16string type;
  std::u16string primary;  // "Yes" or "No"
  std::int32_t volumeCount = 0;  // volume records that follow for this partition
  std::string devicePath;
};

struct PARTITIONLOGICALVOLUMES {
  std::u16string name;
  std::u16string size;
  std::u16string volumeName;    // "<N\A>" when empty or the volume has no size
  std::u16string serialNumber;  // "<N\A>" when the volume has no size
  std::u16string fileSystem;    // "<N\A>" when the volume has no size
  std::u16string freeSpace;     // "N\A" when the volume has no size or is not mounted
  std::u16string blockSize;     // "N\A" unless there is free space
  std::int32_t driveType = 0;   // 2 removable, 3 fixed; 0 when the volume has no size
  std::string devicePath;       // the volume device the wizard opens
};

struct DRIVERECORDS {
  std::vector<PHYSICALMEDIA> disks;
  std::vector<PHYSICALMEDIAPARTITION> partitions;
  std::vector<PARTITIONLOGICALVOLUMES> volumes;
};

// Texts of the rules, exposed for the pages that show sizes the same way.
// A size property as a signed 64-bit number: blanks, a sign and the leading
// digits; no digits give 0, and values beyond the range stop at its ends.
std::int64_t ParseSizeProperty(std::string_view text);
// "%.2f GB" when the size is at least one GiB, else "%.2f MB", computed in
// single precision as the records have always shown it.
std::u16string SizeRuleText(std::int64_t bytes);
// "name (465.76 GB)".
std::u16string NameWithSize(std::u16string_view name, std::int64_t bytes);
// Tabs become blanks; cut to 15 characters unless it begins with 'F'.
std::u16string MediaTypeText(std::u16string_view mediaType);
// The serial number hidden in a plug-and-play device id, or "N/A".
std::u16string SerialFromPnpDeviceId(std::u16string_view pnpDeviceId);
// "Disk # 12" for "\\.\PHYSICALDRIVE12"; other names unchanged.
std::u16string DiskNameFromWmiName(std::u16string_view name);

// Appends the records of one disk with its partitions and volumes. A disk
// whose size is not above 0 (a reader without media) adds nothing; the
// result says whether the disk was added.
bool AppendDiskRecords(DRIVERECORDS& records, const platform::DiskProperties& disk);

// Where the children of a record lie in the next list, from the counts.
// Counts that claim more records than the list holds are cut at its end.
struct RecordRange {
  std::size_t first = 0;
  std::size_t count = 0;
};
RecordRange PartitionsOfDisk(const DRIVERECORDS& records, std::size_t diskIndex);
RecordRange VolumesOfPartition(const DRIVERECORDS& records, std::size_t partitionIndex);
