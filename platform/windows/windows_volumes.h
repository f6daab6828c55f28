#pragma once
// The small questions the destination check asks the system: which volume a
// path lies on, which disks hold a volume, which file a path names, and
// which image files a virtual disk under a volume reads. Each answers
// "nothing known" rather than failing; what only real Windows answers (disk
// extents, storage dependencies) has a fallback where Wine answers less.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform::windows {

// A file by what the file system knows it as, however its path is spelt.
struct FileIdentity {
  std::uint32_t volumeSerial = 0;
  std::uint64_t index = 0;
  bool operator==(const FileIdentity&) const = default;
};

// The volume holding path (which need not exist): its GUID name
// ("\\?\Volume{...}\"), or its mount point ("D:\") where the system names
// no GUID.
std::optional<std::wstring> VolumeOf(const std::string& path);
// The disk numbers a volume's bytes lie on; volume as VolumeOf gives it.
std::vector<unsigned long> DisksOf(const std::wstring& volume);
// The identity of an existing file or folder.
std::optional<FileIdentity> IdentityOf(const std::string& path);
// The identity of the file open on handle (a HANDLE).
std::optional<FileIdentity> IdentityOfHandle(void* handle);
// The number of the disk open on handle (a HANDLE); nothing for anything else.
std::optional<unsigned long> DiskNumberOfHandle(void* handle);
// The image files that virtual disks under volume are read from.
std::vector<FileIdentity> VirtualDiskFilesUnder(const std::wstring& volume);

}  // namespace platform::windows
