#pragma once
// What the system says about its disks, partitions and volumes, as raw
// property values (UTF-8 texts and numbers). Turning these into the records
// the wizard shows is plain logic that lives in the engine; this layer only
// reads the system (sysfs, libblkid, the mount table, the udev database).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct VolumeProperties {
  std::string name;                      // the volume's device path
  std::string size;                      // bytes, decimal
  std::string volumeName;                // file-system label; empty when none
  std::string fileSystem;                // file-system type ("vfat", "ntfs", "ext4", ...)
  std::string volumeSerialNumber;        // file-system UUID or serial
  std::optional<std::string> freeSpace;  // bytes, decimal; nothing when the volume is not mounted
  std::string blockSize;                 // bytes, decimal; empty when not mounted
  std::uint32_t driveType = 0;           // 2 removable, 3 fixed
  std::string devicePath;                // the path the wizard opens
};

struct PartitionProperties {
  std::string deviceId;  // the partition's device path
  std::string size;      // bytes, decimal
  bool bootPartition = false;
  std::string type;      // partition-type name
  bool primaryPartition = false;
  std::vector<VolumeProperties> volumes;
  std::string devicePath;
};

struct DiskProperties {
  std::string deviceId;
  // Windows form "\\.\PHYSICALDRIVEn" or a plain name. The Linux reader leaves
  // it empty: disks are numbered by their place in the discovered list.
  std::string name;
  std::string model;
  std::string size;         // bytes, decimal; "0" for a reader without media
  std::string pnpDeviceId;  // Windows plug-and-play id, decoded into a serial number
  // A serial number read directly from the system; when present it is used
  // instead of decoding pnpDeviceId. Empty means the system knows none.
  std::optional<std::string> serialNumber;
  std::string interfaceType;  // "IDE", "SCSI", "USB", "NVMe", "VIRTIO"
  std::string mediaType;      // "Fixed hard disk media" or "Removable Media"
  std::string totalSectors;   // decimal
  std::string totalCylinders; // decimal
  std::uint32_t totalHeads = 0;
  std::uint32_t partitions = 0;
  std::vector<PartitionProperties> partitionList;
  std::string devicePath;
};

// Where the Linux reader looks; tests point these at a fixture folder.
struct DriveDiscoveryPaths {
  std::string sysRoot = "/sys";                // holds block/ and devices/
  std::string devRoot = "/dev";                // device nodes named as in sysfs
  std::string mountTable = "/proc/self/mounts";
  std::string udevDataRoot = "/run/udev/data"; // b<major>:<minor> files
};

// Every disk of the machine with its partitions and volumes, in listing order:
// physical disks first, then virtual ones (loop devices), each group in
// natural name order. RAM disks, zram, optical and floppy drives and loop
// devices without a backing file are left out; a reader without media is
// listed with size "0".
std::vector<DiskProperties> ReadDiskProperties(const DriveDiscoveryPaths& paths);

}  // namespace platform
