#pragma once
// How the command line and a scan-information file name Windows sources: a
// drive letter ("D:"), its device ("\\.\D:"), a disk ("\\.\PhysicalDrive1") or
// a volume ("\\?\Volume{...}"). Plain text rules, shared by the source and the
// destination check.
#include <optional>
#include <string>

namespace platform::windows {

// The device path a source name opens: "D:" becomes "\\.\D:"; other names stay.
std::string DevicePathOf(const std::string& sourceName);
// Whether a name opens a device rather than a file.
bool NamesDevice(const std::string& sourceName);
// The drive letter a name opens ("D:" and "\\.\D:" give 'D'); nothing for others.
std::optional<char> DriveLetterOf(const std::string& sourceName);
// The disk number a "\\.\PhysicalDriveN" name opens.
std::optional<unsigned long> DiskNumberOf(const std::string& sourceName);

}  // namespace platform::windows
