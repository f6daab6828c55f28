/*
 * Opens the rescue image with plain POSIX calls, writes it at any offset, grows it and punches
 * holes in it, and asks the kernel about its space. An ImageFile owns one descriptor: Create or
 * Reopen sets it, and both refuse with EBUSY while one is open. Close flushes and releases it, and
 * the destructor closes without flushing. The free functions examine a path or folder without
 * opening an image.
 */
#include "platform/image_file.h"

#include <fcntl.h>
#include <linux/falloc.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>

namespace platform {
namespace {

bool HoldsNul(const std::string& path) { return path.find('\0') != std::string::npos; }

}  // namespace

ImageFile::~ImageFile() {
  if (fd_ >= 0) ::close(fd_);
}

int ImageFile::Create(const std::string& path) {
  if (fd_ >= 0) return EBUSY;
  if (HoldsNul(path)) return EINVAL;
  // O_EXCL fails on anything already there, a dangling link included, and O_NOFOLLOW adds that no
  // link is ever followed.
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  return fd_ >= 0 ? 0 : errno;
}

int ImageFile::Reopen(const std::string& path) {
  if (fd_ >= 0) return EBUSY;
  if (HoldsNul(path)) return EINVAL;
  // O_NONBLOCK: a FIFO put in the image's place must not hang the open.
  int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  // O_NOFOLLOW reports a link as ELOOP; it becomes EINVAL, like any other file that is not
  // regular.
  if (fd < 0) return errno == ELOOP ? EINVAL : errno;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return EINVAL;
  }
  fd_ = fd;
  return 0;
}

int ImageFile::WriteAt(std::uint64_t offset, const void* data, std::size_t count) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  std::size_t done = 0;
  while (done < count) {
    ssize_t wrote = ::pwrite(fd_, bytes + done, count - done, static_cast<off_t>(offset + done));
    if (wrote < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // A write that takes no bytes would repeat forever, so it counts as a full device.
    if (wrote == 0) return ENOSPC;
    done += static_cast<std::size_t>(wrote);
  }
  return 0;
}

int ImageFile::ExtendTo(std::uint64_t bytes) {
  // off_t is signed, so a length past INT64_MAX would turn negative in ftruncate.
  if (bytes > static_cast<std::uint64_t>(INT64_MAX)) return EFBIG;
  // Never shrinks: a file already as long or longer is left as it is.
  if (Length() >= bytes) return 0;
  return ::ftruncate(fd_, static_cast<off_t>(bytes)) == 0 ? 0 : errno;
}

int ImageFile::Discard(std::uint64_t offset, std::uint64_t count) {
  // KEEP_SIZE leaves the length alone even when the hole reaches the end of the file.
  int mode = FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE;
  return ::fallocate(fd_, mode, static_cast<off_t>(offset), static_cast<off_t>(count)) == 0 ? 0 : errno;
}

std::uint64_t ImageFile::Length() const {
  struct stat info {};
  return ::fstat(fd_, &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
}

std::uint64_t ImageFile::AllocatedBytes() const {
  struct stat info {};
  // st_blocks counts 512-byte units whatever the file system's own block size.
  return ::fstat(fd_, &info) == 0 ? static_cast<std::uint64_t>(info.st_blocks) * 512 : 0;
}

int ImageFile::Flush() { return ::fdatasync(fd_) == 0 ? 0 : errno; }

int ImageFile::Close() {
  if (fd_ < 0) return 0;
  int error = Flush();
  // A flush error is reported before a close error.
  if (::close(fd_) != 0 && error == 0) error = errno;
  fd_ = -1;
  return error;
}

std::optional<std::uint64_t> AllocatedBytesOf(const std::string& path) {
  struct stat info {};
  if (HoldsNul(path) || ::stat(path.c_str(), &info) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(info.st_blocks) * 512;
}

std::optional<bool> KeepsSparseFiles(const std::string& folder) {
  struct statfs info {};
  if (HoldsNul(folder) || ::statfs(folder.c_str(), &info) != 0) return std::nullopt;
  constexpr long kXfs = 0x58465342, kF2fs = static_cast<long>(0xF2F52010), kZfs = 0x2FC12FC1, kNtfs3 = 0x7366746E;
  switch (static_cast<long>(info.f_type)) {
    case EXT4_SUPER_MAGIC:  // also ext2 and ext3
    case kXfs:
    case BTRFS_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case kF2fs:
    case kZfs:
    case kNtfs3:
      return true;
    default:
      // Unknown file systems count as not sparse, so the answer errs toward space being used.
      return false;  // FAT, exFAT, and FUSE file systems whose driver is not known
  }
}

}  // namespace platform
