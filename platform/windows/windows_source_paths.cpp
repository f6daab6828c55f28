#include <windows.h>

#include "platform/source_device.h"
#include "platform/windows/device_paths.h"
#include "platform/windows/windows_text.h"

namespace platform {

// GetFullPathNameW resolves the current folder and drive, either slash, and
// "." and ".." as opening the file would. Device names ("\\.\D:", "D:")
// stay as they are.
std::string ResolvedPath(const std::string& source) {
  if (source.empty() || windows::NamesDevice(source) || source.find('\0') != std::string::npos) return source;
  const std::wstring path = windows::Wide(source);
  const DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return source;
  std::wstring full(needed, L'\0');
  const DWORD length = GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
  if (length == 0 || length >= needed) return source;
  full.resize(length);
  return windows::Narrow(full);
}

}  // namespace platform
