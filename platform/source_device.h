#pragma once
// A source the engine reads raw bytes from: a block device, an image file, or a
// buffer in memory. Sources are read-only by construction; there is no write call.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/source_identity.h"

namespace platform {

struct ReadResult {
  std::size_t bytesRead = 0;  // bytesRead <= requested count; fewer at the end of the source
  int error = 0;              // errno-style code; 0 when the read succeeded
};

class SourceDevice {
 public:
  virtual ~SourceDevice() = default;
  // Reads up to count bytes at offset. Never writes to the source.
  virtual ReadResult ReadAt(std::uint64_t offset, void* buffer, std::size_t count) = 0;
  virtual std::uint64_t SizeInBytes() const = 0;
  // The device's logical sector size; 512 for regular files and memory.
  virtual std::uint32_t SectorSize() const = 0;
  virtual bool IsBlockDevice() const = 0;
  // What the source is and who else holds it for writing, asked of the
  // kernel now: a mount or loop device may have come since it was opened.
  virtual SourceIdentity Identify() const { return {}; }
};

// A range of a device's bytes.
struct ByteRange {
  std::uint64_t offset;
  std::uint64_t length;
};

struct OpenResult {
  std::unique_ptr<SourceDevice> device;  // null when the open failed
  int error = 0;
};

// Opens a regular file or block device for reading only; path is used as the
// bytes given, never converted or normalised. Anything else (a
// folder gives EISDIR; a FIFO, socket or character device gives
// SOURCE_ERROR_NOT_DISK_OR_FILE) is refused without waiting on it.
OpenResult OpenSourceDevice(const std::string& path);
// The absolute path the system resolves path to, links and ".." followed in
// the order they come; path itself when it cannot be resolved.
std::string ResolvedPath(const std::string& path);
// True when path names a block device (a disk or partition), not a file.
bool IsBlockDevicePath(const std::string& path);

// A second reader of the block device source was opened on (by
// OpenSourceDevice) that bypasses the kernel's cache: a failed read then fails
// only for its own sectors, not for every sector of a read-ahead around them,
// which matters when every readable sector of a failing disk counts. Reads of
// whole sectors go straight to the device; others through the cache. Null
// for anything but a block device, or when the device refuses direct reads.
std::unique_ptr<SourceDevice> OpenUncached(const SourceDevice& source);

}  // namespace platform
