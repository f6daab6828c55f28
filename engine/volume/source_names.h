#pragma once
// The Windows forms of source names, kept for scan-information files made on
// Windows and for a Windows platform layer: "C:" for a drive letter,
// "\\.\C:" for its device path, "1" for physical disk 1.
#include <string>

std::u16string LogicalDriveName(char16_t driveLetter);
std::u16string PhysicalDriveName(char16_t diskDigit);
std::u16string WindowsDevicePath(const std::u16string& sourceName);

// How a source name stored in a scan-information file is reopened here.
struct ReopenTarget {
  int kind;              // a SourceKind
  char16_t driveChar;    // letter or digit where the name is a Windows form
  std::u16string path;   // the path to open; empty for Windows forms
};
// "X:" is a Windows drive letter; a lone digit N is the N-th disk; a path to a
// whole-disk block device is physical; any other path is an image.
ReopenTarget ClassifySourceName(const std::u16string& sourceName, bool pathIsWholeDisk);
