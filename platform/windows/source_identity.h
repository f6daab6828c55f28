#pragma once
// What a Windows source really is, asked of the handle it was opened on: the
// volumes and disks a drive or disk source covers, or the image file by its
// volume serial number and file index. Names are never compared as text.
#include <optional>
#include <string>
#include <vector>

#include "platform/windows/windows_volumes.h"

namespace platform {

struct SourceIdentity {
  enum class Kind {
    InMemory,     // bytes held by the program itself: nothing written elsewhere reaches them
    BlockDevice,  // a drive or disk
    RegularFile,  // an image file
  };
  Kind kind = Kind::InMemory;
  std::string path;           // as given, for messages
  // A drive: its own volume. Volumes are named as windows::VolumeOf gives them.
  std::vector<std::wstring> volumes;
  // A physical disk: its number; every volume on it lies on the source.
  std::vector<unsigned long> disks;
  // An image file.
  std::optional<windows::FileIdentity> file;
};

namespace windows {

// The identity of a source opened from name on handle (a HANDLE); device
// tells a drive or disk from an image file.
SourceIdentity IdentifyOpened(const std::string& name, void* handle, bool device);

}  // namespace windows
}  // namespace platform
