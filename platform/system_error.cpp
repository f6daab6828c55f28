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

// EPERM is not about the device's rights (that is EACCES): more rights do not
// help, and root meets it too.
std::string DiskAccessAdvice(int error) {
  if (error == EPERM) {
    return "The system refused to open the disk whatever the rights: it may be held by the kernel (a locked-down "
           "system) or by another program, or a security policy (AppArmor, SELinux, a container's device rules) "
           "forbids reading it.";
  }
  return "Reading a disk needs administrator rights: run the program as root, or add your user "
         "to the \"disk\" group and log in again.";
}

}  // namespace platform
