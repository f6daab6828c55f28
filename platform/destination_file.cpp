#include "platform/destination_file.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace platform {
namespace {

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
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    result.error = errno;
    return result;
  }
  result.file = std::make_unique<PosixDestinationFile>(fd);
  return result;
}

int RemoveFile(const std::string& path) { return ::unlink(path.c_str()) == 0 ? 0 : errno; }

int ReplaceFile(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

}  // namespace platform
