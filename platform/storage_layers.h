#pragma once
// What a path's bytes really live on. A file system sits on a block device, a
// loop device sits on a file, a FUSE file system (ntfs-3g) may read a block
// device or an image file, and device-mapper or RAID devices sit on others.
// Writing through the top layer changes every layer below it, so the
// destination check follows them all down: st_dev and /proc/self/mountinfo
// name the file system, sysfs names partitions, loop backing files and the
// devices under a mapped one.
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

namespace platform {

// Bytes of one file that some layer reads or writes.
struct FileStretch {
  dev_t device = 0;  // st_dev of the file
  ino_t inode = 0;
  std::uint64_t offset = 0;
  std::uint64_t length = 0;  // 0: from offset to the end of the file, however long it grows

  bool SameFile(const FileStretch& other) const { return device == other.device && inode == other.inode; }
  bool Overlaps(const FileStretch& other) const;
};

// Everything a write into one file system may reach.
struct StorageLayers {
  std::vector<dev_t> blockDevices;  // every block device underneath, the file system's own first
  std::vector<FileStretch> files;   // loop backing files and image files mounted through FUSE
  // Some layer writes where the kernel cannot show: a FUSE file system (a
  // program decides where its writes go), a network file system, or a layer
  // whose own layers could not be found.
  bool unprovable = false;
};

// The layers under the file system holding existingPath (which must exist).
StorageLayers LayersUnder(const std::string& existingPath);

// The block device itself, its partitions when it is a whole disk, and its
// whole disk when it is a partition: the devices whose bytes it shares.
std::vector<dev_t> DevicesSharingBytes(dev_t blockDevice);

// The file a loop device reads, with its offset and size limit; for a
// partition of a loop device, the part of the backing file the partition
// covers. Nothing for other devices, nor for a loop device over a block device.
std::vector<FileStretch> BackingFiles(dev_t blockDevice);

// Whether anything holds one of these block devices for writing: a mount or
// other exclusive claim, a device stacked on it (loop, device mapper, RAID),
// or a process that opened it for writing. Unknown when the kernel would not
// say (no rights to ask).
enum class HoldState { Free, Held, Unknown };
HoldState BlockDeviceHolders(const std::vector<dev_t>& devices);

}  // namespace platform
