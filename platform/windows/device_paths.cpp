/*
 * Checks source names as plain text: a drive letter is exactly two characters, a letter and a
 * colon; the device namespace is a four-character prefix, and the names past it are matched by
 * keyword without regard to case. DevicePathOf and DriveLetterOf take a letter with or without
 * that prefix. NamesDevice and DiskNumberOf look only past the prefix. SystemHasDriveLetters is
 * true on this system.
 */
#include "platform/windows/device_paths.h"

#include <cctype>

#include "platform/drive_letters.h"

namespace platform::windows {
namespace {

// "D:" passes, but "D:\" does not, since its size is 3.
bool IsLetterDrive(const std::string& name) {
  return name.size() == 2 && std::isalpha(static_cast<unsigned char>(name[0])) != 0 && name[1] == ':';
}

bool StartsWithNoCase(const std::string& text, const std::string& start) {
  if (text.size() < start.size()) return false;
  for (std::size_t i = 0; i < start.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(start[i]))) return false;
  }
  return true;
}

// "\\.\" with either slash: the prefix of the device namespace.
bool InDeviceSpace(const std::string& name) {
  auto slash = [](char c) { return c == '\\' || c == '/'; };
  // The size must exceed 4, so the prefix alone, "\\.\", names nothing. Either '.' or '?' is
  // accepted as the third character.
  return name.size() > 4 && slash(name[0]) && slash(name[1]) && (name[2] == '.' || name[2] == '?') && slash(name[3]);
}

}  // namespace

std::string DevicePathOf(const std::string& sourceName) {
  if (IsLetterDrive(sourceName)) return "\\\\.\\" + sourceName;
  return sourceName;
}

bool NamesDevice(const std::string& sourceName) {
  if (IsLetterDrive(sourceName)) return true;
  if (!InDeviceSpace(sourceName)) return false;
  const std::string rest = sourceName.substr(4);
  // Only the start of the rest is matched, so "\\.\PhysicalDriveX" counts as a device here even
  // though DiskNumberOf gives nothing for it.
  return IsLetterDrive(rest) || StartsWithNoCase(rest, "PhysicalDrive") || StartsWithNoCase(rest, "Volume{") ||
         StartsWithNoCase(rest, "Harddisk") || StartsWithNoCase(rest, "CdRom");
}

std::optional<char> DriveLetterOf(const std::string& sourceName) {
  std::string name = sourceName;
  if (InDeviceSpace(name)) name = name.substr(4);
  if (!IsLetterDrive(name)) return std::nullopt;
  // The letter is upper-cased, so "\\.\d:" gives 'D'.
  return static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
}

std::optional<unsigned long> DiskNumberOf(const std::string& sourceName) {
  if (!InDeviceSpace(sourceName)) return std::nullopt;
  const std::string rest = sourceName.substr(4);
  const std::string word = "PhysicalDrive";
  // Between one and three digits must follow the word. "\\.\PhysicalDrive12" gives 12, while the
  // bare word or four digits give nothing. The limit keeps the number at 999 or below.
  if (!StartsWithNoCase(rest, word) || rest.size() == word.size() || rest.size() > word.size() + 3) return std::nullopt;
  unsigned long number = 0;
  for (std::size_t i = word.size(); i < rest.size(); ++i) {
    if (std::isdigit(static_cast<unsigned char>(rest[i])) == 0) return std::nullopt;
    number = number * 10 + static_cast<unsigned long>(rest[i] - '0');
  }
  return number;
}

}  // namespace platform::windows

namespace platform {

bool SystemHasDriveLetters() { return true; }

}  // namespace platform
