#pragma once
// A failing disk for tests: an image file served through FUSE by the
// failing-disk program built beside the tests, whose reads fail with EIO where
// they touch a bad range, so the product meets read errors through the kernel
// as it does on a dying drive (a LoopDevice of tests/support/mounts.h over its
// file makes it a block device). Gives way to a skip message where FUSE is
// missing.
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
