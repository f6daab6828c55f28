#include <algorithm>

#include "platform/destination_check.h"
#include "platform/windows/device_paths.h"
#include "platform/windows/windows_volumes.h"

namespace platform {
namespace {

using windows::FileIdentity;

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

bool OnSourceVolume(const std::wstring& volume, const SourceIdentity& source) {
  if (std::find(source.volumes.begin(), source.volumes.end(), volume) != source.volumes.end()) return true;
  if (source.disks.empty()) return false;
  const std::vector<unsigned long> disks = windows::DisksOf(volume);
  return std::any_of(disks.begin(), disks.end(), [&source](unsigned long disk) {
    return std::find(source.disks.begin(), source.disks.end(), disk) != source.disks.end();
  });
}

// The destination names the source's own device, or the source file.
bool IsSourceItself(const std::string& destination, const SourceIdentity& source) {
  if (windows::NamesDevice(destination)) {
    if (std::optional<char> letter = windows::DriveLetterOf(destination)) {
      std::optional<std::wstring> volume = windows::VolumeOf(std::string(1, *letter) + ":\\");
      return volume && OnSourceVolume(*volume, source);
    }
    std::optional<unsigned long> disk = windows::DiskNumberOf(destination);
    return disk && std::find(source.disks.begin(), source.disks.end(), *disk) != source.disks.end();
  }
  std::optional<FileIdentity> file = windows::IdentityOf(destination);
  return file && source.file && *file == *source.file;
}

bool ReadsSourceFile(const std::wstring& volume, const SourceIdentity& source) {
  if (!source.file) return false;
  const std::vector<FileIdentity> files = windows::VirtualDiskFilesUnder(volume);
  return std::find(files.begin(), files.end(), *source.file) != files.end();
}

}  // namespace

namespace windows {

// A drive is its volume; a disk its number, as the handle tells it where
// the driver answers; an image file is the file the handle reads.
SourceIdentity IdentifyOpened(const std::string& name, void* handle, bool device) {
  SourceIdentity identity;
  identity.path = name;
  if (!device) {
    identity.kind = SourceIdentity::Kind::RegularFile;
    identity.file = IdentityOfHandle(handle);
    return identity;
  }
  identity.kind = SourceIdentity::Kind::BlockDevice;
  if (std::optional<char> letter = DriveLetterOf(name)) {
    if (auto volume = VolumeOf(std::string(1, *letter) + ":\\")) identity.volumes.push_back(*volume);
  } else if (std::optional<unsigned long> disk = DiskNumberOf(name)) {
    identity.disks.push_back(DiskNumberOfHandle(handle).value_or(*disk));
  } else if (auto volume = VolumeOf(name + (IsSeparator(name.back()) ? "" : "\\"))) {
    identity.volumes.push_back(*volume);
  }
  return identity;
}

}  // namespace windows

std::optional<std::string> DestinationHazard(const std::string& destinationPath, const SourceIdentity& source) {
  if (source.kind == SourceIdentity::Kind::InMemory) return std::nullopt;
  if (IsSourceItself(destinationPath, source)) return destinationPath + " is the source being recovered from.";
  // The volume is found from the path's spelling up to its mount point, so a
  // file or folder still to be made has one too.
  std::optional<std::wstring> volume = windows::VolumeOf(destinationPath);
  if (!volume) return std::nullopt;
  if (OnSourceVolume(*volume, source)) {
    return destinationPath + " is on the drive being recovered from (" + source.path +
           "); writing there could overwrite the deleted files still to be recovered.";
  }
  if (ReadsSourceFile(*volume, source)) {
    return destinationPath + " is inside a virtual disk attached from the image being recovered from (" +
           source.path + "); writing there would change the image.";
  }
  return std::nullopt;
}

}  // namespace platform
