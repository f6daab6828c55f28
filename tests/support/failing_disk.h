#pragma once
// A failing disk for tests: an image file served through FUSE by the
// failing-disk program built beside the tests, whose reads fail with EIO where
// they touch a bad range, and a loop device over it, so the product meets read
// errors through the kernel as it does on a dying drive. Both give way to a
// skip message where FUSE or loop devices are missing.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

struct BadBytes {
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
  int heals = 0;  // the range reads normally after this many failed reads; 0: never
};

class FailingDisk {
 public:
  // Mounts a file system serving image as File(); every read touching a bad
  // range fails, after delayMs.
  FailingDisk(const std::filesystem::path& image, const std::vector<BadBytes>& bad, int delayMs = 0);
  ~FailingDisk();
  FailingDisk(const FailingDisk&) = delete;
  FailingDisk& operator=(const FailingDisk&) = delete;

  bool Mounted() const { return mounted_; }
  // Why the disk could not be mounted, for the skip message.
  const std::string& Why() const { return why_; }
  // The failing file: the image's bytes, read-only.
  std::filesystem::path File() const { return mountPoint_ / "disk"; }

 private:
  TempDir folder_;
  std::filesystem::path mountPoint_;
  bool mounted_ = false;
  std::string why_;
};

// A read-only loop device over a file (a failing disk's file, for one),
// optionally with another logical sector size or over a byte range of it.
class LoopDevice {
 public:
  explicit LoopDevice(const std::filesystem::path& file, std::uint32_t sectorSize = 512, std::uint64_t offset = 0,
                      std::uint64_t sizeLimit = 0);
  ~LoopDevice();
  LoopDevice(const LoopDevice&) = delete;
  LoopDevice& operator=(const LoopDevice&) = delete;

  bool Attached() const { return !path_.empty(); }
  const std::string& Why() const { return why_; }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  std::string why_;
};
