#pragma once
// The image file a rescue writes. Unlike the other files the program writes,
// it is written at any offset (the rescue comes back to areas it passed over)
// and may be reopened to go on with an earlier rescue. It is never opened
// through a symbolic link, and only a regular file is reopened, so a device
// (a source, for one) can never be opened for writing through it. Errors are
// errno values.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace platform {

class ImageFile {
 public:
  ImageFile() = default;
  ~ImageFile();
  ImageFile(const ImageFile&) = delete;
  ImageFile& operator=(const ImageFile&) = delete;

  // Creates path as a new, empty file; EEXIST when anything is there.
  int Create(const std::string& path);
  // Opens the regular file at path to go on writing it; ENOENT when missing,
  // EINVAL when it is no regular file (a device, a folder, a link).
  int Reopen(const std::string& path);
  // Writes all count bytes at offset; 0 or errno (ENOSPC, EFBIG, EIO, ...).
  int WriteAt(std::uint64_t offset, const void* data, std::size_t count);
  // Makes the file at least bytes long; what is added reads as zeros and
  // takes no space where the file system keeps holes.
  int ExtendTo(std::uint64_t bytes);
  // Gives back the space of count bytes at offset, which then read as zeros;
  // 0 or errno (EOPNOTSUPP where the file system keeps no holes).
  int Discard(std::uint64_t offset, std::uint64_t count);
  std::uint64_t Length() const;
  // Bytes the file really occupies on its device (holes take none).
  std::uint64_t AllocatedBytes() const;
  // Waits until everything written so far is on the device; 0 or errno.
  int Flush();
  // Flushes and closes; 0 or errno. A close error counts.
  int Close();
  bool IsOpen() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// Bytes the file at path occupies on its device; nothing when it cannot be examined.
std::optional<std::uint64_t> AllocatedBytesOf(const std::string& path);

// Whether the file system holding folder keeps holes in files, so areas of an
// image that were never written take no space. Only file systems known to do
// so count; nothing when folder cannot be examined.
std::optional<bool> KeepsSparseFiles(const std::string& folder);

}  // namespace platform
