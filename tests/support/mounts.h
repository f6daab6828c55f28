#pragma once
// Loop devices, ntfs-3g mounts and bind mounts for tests, each released when
// it goes out of scope (declare them after the TempDir that holds them, so
// they go first). They need root, /dev/loop-control, /dev/fuse and the tools;
// a step that fails says so on stderr and leaves the object empty.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

// Why these tests cannot run here, or nothing when they can.
std::optional<std::string> MountsUnavailable();

// A loop device over file (or over the stretch from offset, sizeLimit bytes
// long), with logical sectors of sectorSize bytes (0: losetup's own choice).
class LoopDevice {
 public:
  explicit LoopDevice(const std::filesystem::path& file, std::uint64_t offset = 0, std::uint64_t sizeLimit = 0,
                      std::uint32_t sectorSize = 0);
  ~LoopDevice();
  LoopDevice(const LoopDevice&) = delete;
  LoopDevice& operator=(const LoopDevice&) = delete;
  const std::string& path() const { return path_; }  // empty when losetup failed

 private:
  std::string path_;
};

// An ntfs-3g mount, an exfat-fuse mount or a bind mount of source at
// mountPoint, which is made.
class Mount {
 public:
  enum class Kind { Ntfs3g, ExfatFuse, Bind };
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
