/*
 * Converts between UTF-8 and UTF-16 for the wide Windows API, and turns paths into the absolute
 * "\\?\" form. It also maps system error codes to errno values and back through kErrors, where
 * codes outside the table keep their own number above kSystemErrorBase so that the round trip
 * holds.
 */
#include "platform/windows/windows_text.h"

#include <windows.h>

#include <cerrno>

namespace platform::windows {
namespace {

struct ErrorPair {
  DWORD code;
  int error;
};

// The first pair naming an errno value is the one its text is taken from.
constexpr ErrorPair kErrors[] = {
    {ERROR_FILE_NOT_FOUND, ENOENT},      {ERROR_PATH_NOT_FOUND, ENOENT},       {ERROR_INVALID_DRIVE, ENOENT},
    {ERROR_BAD_NETPATH, ENOENT},         {ERROR_BAD_PATHNAME, ENOENT},         {ERROR_DIRECTORY, ENOTDIR},
    {ERROR_ACCESS_DENIED, EACCES},       {ERROR_SHARING_VIOLATION, EBUSY},     {ERROR_LOCK_VIOLATION, EBUSY},
    {ERROR_PRIVILEGE_NOT_HELD, EPERM},   {ERROR_FILE_EXISTS, EEXIST},          {ERROR_ALREADY_EXISTS, EEXIST},
    {ERROR_DISK_FULL, ENOSPC},           {ERROR_HANDLE_DISK_FULL, ENOSPC},     {ERROR_FILENAME_EXCED_RANGE, ENAMETOOLONG},
    {ERROR_INVALID_NAME, EINVAL},        {ERROR_INVALID_PARAMETER, EINVAL},    {ERROR_NOT_ENOUGH_MEMORY, ENOMEM},
    {ERROR_OUTOFMEMORY, ENOMEM},         {ERROR_WRITE_PROTECT, EROFS},         {ERROR_NOT_SUPPORTED, EOPNOTSUPP},
    {ERROR_INVALID_FUNCTION, EOPNOTSUPP}, {ERROR_CRC, EIO},                    {ERROR_READ_FAULT, EIO},
    {ERROR_SECTOR_NOT_FOUND, EIO},       {ERROR_GEN_FAILURE, EIO},             {ERROR_IO_DEVICE, EIO},
    {ERROR_NOT_READY, ENXIO},            {ERROR_DEV_NOT_EXIST, ENXIO},         {ERROR_FILE_TOO_LARGE, EFBIG},
    {ERROR_DIR_NOT_EMPTY, ENOTEMPTY},    {ERROR_BUSY, EBUSY},
};

}  // namespace

// The length is passed explicitly, so no terminator is counted: the first call measures and the
// second fills. Empty input returns early because a zero length makes the call fail.
std::wstring Wide(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int size = static_cast<int>(utf8.size());
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  std::wstring text(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, text.data(), length);
  return text;
}

std::string Narrow(const std::wstring& utf16) {
  if (utf16.empty()) return {};
  const int size = static_cast<int>(utf16.size());
  const int length = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, text.data(), length, nullptr, nullptr);
  return text;
}

// Paths already starting with "\\.\" or "\\?\" pass through. "\\server\share\x" becomes
// "\\?\UNC\server\share\x", and "C:\x" becomes "\\?\C:\x". If the full path grew between the
// measuring call and the filling call, length reaches needed and the path is kept as given.
std::wstring LongPath(const std::string& utf8) {
  const std::wstring path = Wide(utf8);
  if (path.starts_with(L"\\\\.\\") || path.starts_with(L"\\\\?\\") || path.empty()) return path;
  const DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return path;
  std::wstring full(needed, L'\0');
  const DWORD length = GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
  if (length == 0 || length >= needed) return path;
  full.resize(length);
  if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

// A code not in the table keeps its low 16 bits above the base. For example, 0x80070005 matches no
// pair, so it becomes kSystemErrorBase + 5, and SystemFromErrno turns that back into 5.
int ErrnoFromSystem(unsigned long code) {
  for (const ErrorPair& pair : kErrors) {
    if (pair.code == code) return pair.error;
  }
  return code == 0 ? 0 : kSystemErrorBase + static_cast<int>(code & 0xFFFF);
}

int LastErrno() { return ErrnoFromSystem(GetLastError()); }

// For an errno from the table the first matching pair decides, so ENOENT gives
// ERROR_FILE_NOT_FOUND.
unsigned long SystemFromErrno(int error) {
  if (error > kSystemErrorBase) return static_cast<unsigned long>(error - kSystemErrorBase);
  for (const ErrorPair& pair : kErrors) {
    if (pair.error == error) return pair.code;
  }
  return 0;
}

}  // namespace platform::windows
