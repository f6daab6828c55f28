#include "engine/volume/source_names.h"

#include "engine/volume/volume_info.h"

std::u16string LogicalDriveName(char16_t driveLetter) { return std::u16string{driveLetter, u':'}; }

std::u16string PhysicalDriveName(char16_t diskDigit) { return std::u16string{diskDigit}; }

std::u16string WindowsDevicePath(const std::u16string& sourceName) { return u"\\\\.\\" + sourceName; }

ReopenTarget ClassifySourceName(const std::u16string& sourceName, bool pathIsWholeDisk) {
  auto isLetter = [](char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); };
  if (sourceName.size() == 2 && isLetter(sourceName[0]) && sourceName[1] == u':') {
    return {SOURCE_LOGICAL_DRIVE, sourceName[0], {}};
  }
  if (sourceName.size() == 1 && sourceName[0] >= u'0' && sourceName[0] <= u'9') {
    return {SOURCE_PHYSICAL_DRIVE, sourceName[0], {}};
  }
  return {pathIsWholeDisk ? SOURCE_PHYSICAL_DRIVE : SOURCE_IMAGE_FILE, 0, sourceName};
}
