#pragma once
// Loop devices, ntfs-3g mounts and bind mounts for tests, each released when
// it goes out of scope (declare them after the TempDir that holds them, so
// they go first). They need root, /dev/loop-control, /dev/fuse and the tools;
// a step that fails says so on stderr and leaves the object empty.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// Why these tests cannot run here, or nothing when they can.
std::optional<std::string> MountsUnavailable();

// A loop device over file (or over the stretch from offset, sizeLimit bytes
// long), with logical sectors of sectorSize bytes (0: losetup's own choice).
class LoopDevice {
 public:
  explicit LoopDevice(const std::filesystem::path& file, std::uint64_t offset = 0, std::uint64_t sizeLimit = 0,
                      std::uint32_t sectorSize = 0);
  // A loop device over a whole disk image with a block device for each
  // partition of its table, gone again when the loop device is detached.
  static LoopDevice WithPartitions(const std::filesystem::path& disk);
  ~LoopDevice();
  LoopDevice(const LoopDevice&) = delete;
  LoopDevice& operator=(const LoopDevice&) = delete;
  const std::string& path() const { return path_; }  // empty when losetup failed
  // The partitions' devices in table order (WithPartitions only).
  std::vector<std::string> Partitions() const;

 private:
  LoopDevice(const std::vector<std::string>& losetup, bool partitions);
  void ShowPartitions();

  std::string path_;
};

// A mount of source at mountPoint, which is made: ntfs-3g (FUSE) of an NTFS
// image or device, exfat-fuse of an exFAT one, a bind mount of a folder, the
// kernel's own mount of a device, or bindfs, a FUSE passthrough the program
// knows nothing of.
class Mount {
 public:
  enum class Kind { Ntfs3g, ExfatFuse, Bind, Kernel, Bindfs };
  Mount(Kind kind, const std::string& source, const std::filesystem::path& mountPoint);
  ~Mount();
  Mount(const Mount&) = delete;
  Mount& operator=(const Mount&) = delete;
  bool mounted() const { return mounted_; }

 private:
  std::filesystem::path mountPoint_;
  bool mounted_ = false;
};

// Makes an NTFS file system by mkntfs on target (a file or a device).
bool MakeNtfs(const std::string& target);
// Makes an ext4 file system by mkfs.ext4 on target, for the kernel to mount.
bool MakeExt4(const std::string& target);
