#include "platform/destination.h"

#include <cerrno>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace platform {

CreationError ClassifyCreationError(int error) {
  switch (error) {
    case 0: return CreationError::None;
    case ENOENT:
    case ENOTDIR: return CreationError::PathNotFound;
    case ENAMETOOLONG: return CreationError::NameTooLong;
    case EEXIST: return CreationError::Exists;
    default: return CreationError::Other;
  }
}

int MakeFolder(const std::string& path) { return ::mkdir(path.c_str(), 0777) == 0 ? 0 : errno; }

int MakeOrReuseFolder(const std::string& path) {
  int error = MakeFolder(path);
  if (error != EEXIST) return error;
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return errno;
  return S_ISDIR(info.st_mode) ? 0 : EEXIST;
}

int CheckFolder(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return errno;
  return S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
}

std::optional<std::uint64_t> FreeBytes(const std::string& path) {
  struct statvfs info {};
  if (::statvfs(path.c_str(), &info) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
}

std::uint32_t MaxNameBytes(const std::string& folder) {
  long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  constexpr long kCommon = 255;  // what nearly every file system allows
  if (limit <= 0) return kCommon;
  return static_cast<std::uint32_t>(limit > 65535 ? 65535 : limit);
}

bool FolderIsOnDevice(const std::string& folder, const std::string& devicePath) {
  struct stat device {};
  struct stat place {};
  if (::stat(devicePath.c_str(), &device) != 0 || !S_ISBLK(device.st_mode)) return false;
  if (::stat(folder.c_str(), &place) != 0) return false;
  return place.st_dev == device.st_rdev;
}

}  // namespace platform
