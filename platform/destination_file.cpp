#include "platform/destination_file.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// A NUL inside a path would end it early, and the call would act on some other file.
bool HoldsNul(const std::string& path) { return path.find('\0') != std::string::npos; }

class PosixDestinationFile final : public DestinationFile {
 public:
  explicit PosixDestinationFile(int fd) : fd_(fd) {}
  ~PosixDestinationFile() override {
    if (fd_ >= 0) ::close(fd_);
  }
  PosixDestinationFile(const PosixDestinationFile&) = delete;
  PosixDestinationFile& operator=(const PosixDestinationFile&) = delete;

  int WriteAll(const void* bytes, std::size_t count) override {
    if (fd_ < 0) return EBADF;
    const auto* next = static_cast<const unsigned char*>(bytes);
    while (count > 0) {
      ssize_t written = ::write(fd_, next, count);
      if (written < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      // write() returning 0 for a non-zero count would loop for ever; it means no room.
      if (written == 0) return ENOSPC;
      next += written;
      count -= static_cast<std::size_t>(written);
    }
    return 0;
  }

  int Finish() override {
    if (fd_ < 0) return EBADF;
    // Delayed allocation lets a full disk show itself only here, so a file is
    // not reported as written until its data has reached the device.
    int error = ::fsync(fd_) == 0 ? 0 : errno;
    if (::close(fd_) != 0 && error == 0) error = errno;
    fd_ = -1;
    return error;
  }

 private:
  int fd_;
};

}  // namespace

CreateResult CreateDestinationFile(const std::string& path) {
  CreateResult result;
  if (HoldsNul(path)) {
    result.error = EINVAL;
    return result;
  }
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    result.error = errno;
    return result;
  }
  result.file = std::make_unique<PosixDestinationFile>(fd);
  return result;
}

int RemoveFile(const std::string& path) {
  if (HoldsNul(path)) return EINVAL;
  return ::unlink(path.c_str()) == 0 ? 0 : errno;
}

int ReplaceFile(const std::string& from, const std::string& to) {
  if (HoldsNul(from) || HoldsNul(to)) return EINVAL;
  return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

bool IsSameFile(const std::string& a, const std::string& b) {
  if (HoldsNul(a) || HoldsNul(b)) return false;
  struct stat first {};
  struct stat second {};
  if (::stat(a.c_str(), &first) != 0 || ::stat(b.c_str(), &second) != 0) return false;
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

}  // namespace platform
