#include "platform/system_error.h"

#include <cerrno>
#include <cstring>

namespace platform {

std::string SystemErrorText(int error) {
  char buffer[256] = {};
  // The GNU strerror_r returns the text, which need not live in the buffer.
  return ::strerror_r(error, buffer, sizeof buffer);
}

bool IsPermissionError(int error) { return error == EACCES || error == EPERM; }

}  // namespace platform
