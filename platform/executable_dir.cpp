/*
 * Finds the folder of the running program by reading the /proc/self/exe link and cutting at its
 * last slash; "/usr/bin/tool" gives "/usr/bin", "/tool" gives "/".
 */
#include "platform/executable_dir.h"

#include <climits>
#include <unistd.h>

namespace platform {

std::string ExecutableDirectory() {
  char path[PATH_MAX];
  ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return {};
  std::string text(path, static_cast<std::size_t>(length));
  std::size_t slash = text.rfind('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? std::string("/") : text.substr(0, slash);
}

}  // namespace platform
