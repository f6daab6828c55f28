/*
 * Opens files and block devices read-only and reads them by offset through pread. OpenSourceDevice
 * checks the file type on the open descriptor and builds a PosixSource. Its size and sector size
 * come from ioctls for a device and from fstat for a file. OpenUncached pairs an O_DIRECT
 * descriptor with a separately reopened cached PosixSource for reads that are not whole sectors.
 * Identify always asks the kernel through the descriptor, never the path: holders of a block
 * device, or a read lease on a regular file.
 */
#include "platform/source_device.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/system_error.h"

namespace platform {
namespace {

// Whether any other program holds the file open for writing: a read lease
// is refused exactly then (a loop device, a FUSE daemon or a virtual machine
// writing into it). Unknown when leases cannot be had here at all.
SourceIdentity::Writers FileWriters(int fd) {
  // Taking the lease tests for writers only; it is released at once so no later open for writing
  // waits on it.
  if (::fcntl(fd, F_SETLEASE, F_RDLCK) == 0) {
    ::fcntl(fd, F_SETLEASE, F_UNLCK);
    return SourceIdentity::Writers::None;
  }
  // EAGAIN means a writer holds the file; any other refusal means leases cannot be had here at
  // all.
  return errno == EAGAIN ? SourceIdentity::Writers::Present : SourceIdentity::Writers::Unknown;
}

SourceIdentity::Writers DeviceWriters(const std::vector<dev_t>& devices) {
  switch (BlockDeviceHolders(devices)) {
    case HoldState::Free: return SourceIdentity::Writers::None;
    case HoldState::Held: return SourceIdentity::Writers::Present;
    case HoldState::Unknown: break;
  }
  return SourceIdentity::Writers::Unknown;
}

SourceIdentity IdentifyDescriptor(int fd, const std::string& path) {
  SourceIdentity identity;
  identity.path = path;
  struct stat info {};
  // Without fstat nothing is known, so it is treated as a file with unknown writers.
  if (::fstat(fd, &info) != 0) {
    identity.kind = SourceIdentity::Kind::RegularFile;
    identity.writers = SourceIdentity::Writers::Unknown;
    return identity;
  }
  if (S_ISBLK(info.st_mode)) {
    identity.kind = SourceIdentity::Kind::BlockDevice;
    identity.devices = DevicesSharingBytes(info.st_rdev);
    identity.files = BackingFiles(info.st_rdev);
    identity.writers = DeviceWriters(identity.devices);
  } else {
    identity.kind = SourceIdentity::Kind::RegularFile;
    // Device and inode keep naming this file even after its path comes to name another.
    identity.files.push_back({info.st_dev, info.st_ino, 0, 0});
    identity.writers = FileWriters(fd);
  }
  return identity;
}

class PosixSource final : public SourceDevice {
 public:
  PosixSource(int fd, std::string path, std::uint64_t size, std::uint32_t sectorSize, bool block)
      : fd_(fd), path_(std::move(path)), size_(size), sectorSize_(sectorSize), block_(block) {}
  ~PosixSource() override { ::close(fd_); }
  PosixSource(const PosixSource&) = delete;
  PosixSource& operator=(const PosixSource&) = delete;

  ReadResult ReadAt(std::uint64_t offset, void* buffer, std::size_t count) override {
    ReadResult result;
    auto* out = static_cast<unsigned char*>(buffer);
    // Short reads are continued and EINTR retried; on an error, bytesRead keeps what arrived
    // before it.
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
  SourceIdentity Identify() const override { return IdentifyDescriptor(fd_, path_); }
  int Descriptor() const { return fd_; }
  const std::string& Path() const { return path_; }

 private:
  int fd_;
  std::string path_;
  std::uint64_t size_;
  std::uint32_t sectorSize_;
  bool block_;
};

// Reads whole sectors with O_DIRECT through a buffer aligned as the device
// wants it; anything else through the cached reader.
class UncachedSource final : public SourceDevice {
 public:
  UncachedSource(int directFd, std::unique_ptr<PosixSource> cached)
      : directFd_(directFd), cached_(std::move(cached)) {}
  ~UncachedSource() override {
    ::close(directFd_);
    std::free(buffer_);
  }
  UncachedSource(const UncachedSource&) = delete;
  UncachedSource& operator=(const UncachedSource&) = delete;

  ReadResult ReadAt(std::uint64_t offset, void* buffer, std::size_t count) override {
    std::uint32_t sector = cached_->SectorSize();
    // Unaligned offsets or counts, an empty read, or no aligned buffer all go through the cache
    // instead.
    if (offset % sector != 0 || count % sector != 0 || count == 0 || !Reserve(count)) {
      return cached_->ReadAt(offset, buffer, count);
    }
    ReadResult result;
    while (result.bytesRead < count) {
      ssize_t got = ::pread(directFd_, static_cast<unsigned char*>(buffer_) + result.bytesRead,
                            count - result.bytesRead, static_cast<off_t>(offset + result.bytesRead));
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        result.error = errno;
        break;
      }
      if (got == 0) break;
      result.bytesRead += static_cast<std::size_t>(got);
    }
    // Bytes read before an error are still handed over, so a partial read keeps its good sectors.
    std::memcpy(buffer, buffer_, result.bytesRead);
    return result;
  }
  std::uint64_t SizeInBytes() const override { return cached_->SizeInBytes(); }
  std::uint32_t SectorSize() const override { return cached_->SectorSize(); }
  bool IsBlockDevice() const override { return true; }
  SourceIdentity Identify() const override { return cached_->Identify(); }

 private:
  // The buffer only grows; when allocation fails the old one stays and the caller falls back to
  // the cached reader.
  bool Reserve(std::size_t count) {
    if (count <= capacity_) return true;
    void* fresh = nullptr;
    if (::posix_memalign(&fresh, 4096, count) != 0) return false;
    std::free(buffer_);
    buffer_ = fresh;
    capacity_ = count;
    return true;
  }
  int directFd_;
  std::unique_ptr<PosixSource> cached_;
  void* buffer_ = nullptr;
  std::size_t capacity_ = 0;
};

// Opens the file behind an open descriptor again, with other flags.
int ReopenDescriptor(int fd, int flags) {
  // Reopening through the descriptor reaches the same file even if its path has since been renamed
  // or replaced.
  std::string path = "/proc/self/fd/" + std::to_string(fd);
  return ::open(path.c_str(), flags | O_CLOEXEC);
}

}  // namespace

std::unique_ptr<SourceDevice> OpenUncached(const SourceDevice& source) {
  const auto* posix = dynamic_cast<const PosixSource*>(&source);
  if (posix == nullptr || !posix->IsBlockDevice()) return nullptr;
  int direct = ReopenDescriptor(posix->Descriptor(), O_RDONLY | O_DIRECT);
  if (direct < 0) return nullptr;
  // A descriptor of its own lets the new source close it without touching the original source's
  // descriptor.
  int cached = ReopenDescriptor(posix->Descriptor(), O_RDONLY);
  if (cached < 0) {
    ::close(direct);
    return nullptr;
  }
  auto cachedSource = std::make_unique<PosixSource>(cached, posix->Path(), posix->SizeInBytes(), posix->SectorSize(), true);
  return std::make_unique<UncachedSource>(direct, std::move(cachedSource));
}

std::string ResolvedPath(const std::string& path) {
  if (path.empty() || path.find('\0') != std::string::npos) return path;
  // With a null second argument realpath allocates the result, which is freed below.
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return path;
  std::string result(resolved);
  std::free(resolved);
  return result;
}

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
  // For a block device st_size is replaced by BLKGETSIZE64 when that ioctl succeeds.
  std::uint64_t size = static_cast<std::uint64_t>(info.st_size);
  std::uint32_t sectorSize = 512;
  bool block = S_ISBLK(info.st_mode);
  if (block) {
    // A disk's size comes from the device itself, never from a geometry product.
    std::uint64_t bytes = 0;
    int logical = 0;
    if (::ioctl(fd, BLKGETSIZE64, &bytes) == 0) size = bytes;
    // A failed or zero answer keeps 512.
    if (::ioctl(fd, BLKSSZGET, &logical) == 0 && logical > 0) sectorSize = static_cast<std::uint32_t>(logical);
  }
  result.device = std::make_unique<PosixSource>(fd, path, size, sectorSize, block);
  return result;
}

}  // namespace platform
