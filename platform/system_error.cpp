#include "platform/system_error.h"

#include <cerrno>
#include <cstring>

namespace platform {

std::string SystemErrorText(int error) {
  if (error == SOURCE_ERROR_NOT_DISK_OR_FILE) return "not a disk, a partition or an image file";
  char buffer[256] = {};
  // The GNU strerror_r returns the text, which need not live in the buffer.
  return ::strerror_r(error, buffer, sizeof buffer);
}

bool IsPermissionError(int error) { return error == EACCES || error == EPERM; }

}  // namespace platform
