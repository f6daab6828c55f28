#include <windows.h>

#include <cerrno>
#include <cstring>

#include "platform/system_error.h"
#include "platform/windows/windows_text.h"

namespace platform {
namespace {

// The system's own words for a code, in the user's language, without the
// line break FormatMessage ends them with.
std::string MessageOf(DWORD code) {
  wchar_t* text = nullptr;
  const DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  const DWORD length = FormatMessageW(flags, nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  if (length == 0 || text == nullptr) return {};
  std::wstring message(text, length);
  LocalFree(text);
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' ' ||
                              message.back() == L'.')) {
    message.pop_back();
  }
  return windows::Narrow(message);
}

}  // namespace

std::string SystemErrorText(int error) {
  if (error == SOURCE_ERROR_NOT_DISK_OR_FILE) return "not a disk, a partition or an image file";
  if (const DWORD code = windows::SystemFromErrno(error); code != 0) {
    if (std::string text = MessageOf(code); !text.empty()) return text;
  }
  if (error > windows::kSystemErrorBase) return "system error " + std::to_string(error - windows::kSystemErrorBase);
  return std::strerror(error);
}

bool IsPermissionError(int error) { return error == EACCES || error == EPERM; }

// Both come from a program without the administrator's rights: a refused
// open (EACCES) and a privilege it does not hold (EPERM).
std::string DiskAccessAdvice(int) {
  return "Reading a disk needs administrator rights: right-click the command prompt, choose \"Run as "
         "administrator\", and run the program from there.";
}

}  // namespace platform
