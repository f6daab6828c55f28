/*
 * Finds the folder holding the running program, growing the buffer until the module path fits, and
 * gives it as UTF-8 without a trailing separator; it gives an empty string on failure.
 */
#include <windows.h>

#include "platform/executable_dir.h"
#include "platform/windows/windows_text.h"

namespace platform {

std::string ExecutableDirectory() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    // A length equal to the buffer size means the path was cut off.
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);  // cut off: try again with room for it
    // Buffers run 260, 520 and so on up to 16640. The next doubling passes 32768, so the search
    // gives up with an empty result.
    if (path.size() > 32768) return {};
  }
  const std::size_t slash = path.find_last_of(L"\\/");
  if (slash == std::wstring::npos) return {};
  return windows::Narrow(path.substr(0, slash));
}

}  // namespace platform
