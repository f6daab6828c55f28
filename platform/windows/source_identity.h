#pragma once
// What a Windows source really is, taken once when it is opened: the
// volumes and disks a drive or disk source covers, or the image file by its
// volume serial number and file index. Names are never compared as text.
#include <optional>
#include <string>
#include <vector>

#include "platform/windows/windows_volumes.h"

namespace platform {

struct SourceIdentity {
  enum class Kind { Unknown, BlockDevice, RegularFile };
  Kind kind = Kind::Unknown;  // Unknown: the name opened neither a file nor a device
  std::string path;           // as given, for messages
  // A drive: its own volume. Volumes are named as windows::VolumeOf gives them.
  std::vector<std::wstring> volumes;
  // A physical disk: its number; every volume on it lies on the source.
  std::vector<unsigned long> disks;
  // An image file.
  std::optional<windows::FileIdentity> file;
};

}  // namespace platform
