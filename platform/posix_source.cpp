#include "platform/source_device.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/system_error.h"

namespace platform {
namespace {

class PosixSource final : public SourceDevice {
 public:
  PosixSource(int fd, std::uint64_t size, std::uint32_t sectorSize, bool block)
      : fd_(fd), size_(size), sectorSize_(sectorSize), block_(block) {}
  ~PosixSource() override { ::close(fd_); }
  PosixSource(const PosixSource&) = delete;
  PosixSource& operator=(const PosixSource&) = delete;

  ReadResult ReadAt(std::uint64_t offset, void* buffer, std::size_t count) override {
    ReadResult result;
    auto* out = static_cast<unsigned char*>(buffer);
    while (result.bytesRead < count) {
      ssize_t got = ::pread(fd_, out + result.bytesRead, count - result.bytesRead,
                            static_cast<off_t>(offset + result.bytesRead));
      if (got < 0) {
        if (errno == EINTR) continue;
        result.error = errno;
        return result;
      }
      if (got == 0) break;  // end of the source: the caller's buffer keeps its zeros
      result.bytesRead += static_cast<std::size_t>(got);
    }
    return result;
  }
  std::uint64_t SizeInBytes() const override { return size_; }
  std::uint32_t SectorSize() const override { return sectorSize_; }
  bool IsBlockDevice() const override { return block_; }

 private:
  int fd_;
  std::uint64_t size_;
  std::uint32_t sectorSize_;
  bool block_;
};

}  // namespace

bool IsBlockDevicePath(const std::string& path) {
  struct stat info {};
  return path.find('\0') == std::string::npos && ::stat(path.c_str(), &info) == 0 && S_ISBLK(info.st_mode);
}

OpenResult OpenSourceDevice(const std::string& path) {
  OpenResult result;
  // A NUL inside the path would end it early and open some other file.
  if (path.find('\0') != std::string::npos) {
    result.error = EINVAL;
    return result;
  }
  // Opening a FIFO for reading waits for a writer; without blocking it cannot
  // hang, and anything that is neither a file nor a block device is refused.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    result.error = errno;
    return result;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    result.error = errno;
    ::close(fd);
    return result;
  }
  if (!S_ISREG(info.st_mode) && !S_ISBLK(info.st_mode)) {
    ::close(fd);
    result.error = S_ISDIR(info.st_mode) ? EISDIR : SOURCE_ERROR_NOT_DISK_OR_FILE;
    return result;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  std::uint64_t size = static_cast<std::uint64_t>(info.st_size);
  std::uint32_t sectorSize = 512;
  bool block = S_ISBLK(info.st_mode);
  if (block) {
    // A disk's size comes from the device itself, never from a geometry product.
    std::uint64_t bytes = 0;
    int logical = 0;
    if (::ioctl(fd, BLKGETSIZE64, &bytes) == 0) size = bytes;
    if (::ioctl(fd, BLKSSZGET, &logical) == 0 && logical > 0) sectorSize = static_cast<std::uint32_t>(logical);
  }
  result.device = std::make_unique<PosixSource>(fd, size, sectorSize, block);
  return result;
}

}  // namespace platform
