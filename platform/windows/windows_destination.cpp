/*
 * Windows side of the recovery destination: it checks and makes folders, writes output files, sets
 * times and moves names. Every path goes through LongPath, and a path holding a NUL is refused
 * before any call. OutputFile keeps a write position and the end of its written data. Skip only
 * moves the position, so EndHole must set the length before the times are set and before closing,
 * or a trailing gap would be lost.
 */
#include <windows.h>
// <windows.h> names its own ReplaceFile as a macro.
#undef ReplaceFile

#include <cerrno>
#include <cstdio>
#include <utility>
#include <vector>

#include "platform/destination.h"
#include "platform/windows/file_handles.h"
#include "platform/windows/windows_text.h"

namespace platform {
namespace {

using windows::LastErrno;
using windows::LongPath;

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// The folder a new entry at path goes into; "." for a bare name.
std::string FolderOf(std::string path) {
  while (path.size() > 1 && IsSeparator(path.back())) path.pop_back();
  const std::size_t slash = path.find_last_of("/\\");
  // A bare drive such as "C:" gives its root "C:\\"; any other name without a separator gives ".".
  if (slash == std::string::npos) return path.size() == 2 && path[1] == ':' ? path + "\\" : ".";
  // Keeps the separator for a root: "\\x" gives "\\" and "C:\\x" gives "C:\\". "a\\b\\" loses its
  // trailing separator first, then gives "a".
  if (slash == 0 || (slash == 2 && path[1] == ':')) return path.substr(0, slash + 1);
  return path.substr(0, slash);
}

DWORD AttributesOf(const std::string& path) {
  // A wide path would end at the NUL, so it is refused here without setting a last error. Callers
  // that turn the failure into errno must check for the NUL themselves.
  if (path.find('\0') != std::string::npos) return INVALID_FILE_ATTRIBUTES;
  return GetFileAttributesW(LongPath(path).c_str());
}

bool IsFolder(DWORD attributes) { return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
bool IsLink(DWORD attributes) { return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }

// 100-nanosecond steps from 1601 to 1970.
constexpr std::int64_t kUnixEpochInFileTime = 116444736000000000;

// FILETIME counts 100-nanosecond steps: finer nanoseconds are dropped.
bool ToFileTime(std::int64_t seconds, std::uint32_t nanoseconds, FILETIME& time) {
  // The first bound keeps the result at or after 1601. The second keeps seconds * kSteps + epoch
  // below INT64_MAX, with one second spare for nanoseconds / 100, which is at most 9999999.
  constexpr std::int64_t kSteps = 10000000;
  if (seconds < -kUnixEpochInFileTime / kSteps || seconds > (INT64_MAX - kUnixEpochInFileTime) / kSteps - 1 ||
      nanoseconds >= 1000000000) {
    return false;
  }
  // Example: seconds 0 and nanoseconds 250 give 116444736000000000 + 2.
  const auto value = static_cast<std::uint64_t>(seconds * kSteps + kUnixEpochInFileTime + nanoseconds / 100);
  time.dwLowDateTime = static_cast<DWORD>(value);
  time.dwHighDateTime = static_cast<DWORD>(value >> 32);
  return true;
}

// The nearest of path and the folders above it that exists, with those
// missing below it, nearest first; errno when one cannot be looked at.
int NearestExisting(const std::string& path, std::string& existing, std::vector<std::string>& missing) {
  // Example: for "D:\\out\\a\\b" with only "D:\\out" present, missing becomes {"D:\\out\\a\\b",
  // "D:\\out\\a"} and existing becomes "D:\\out".
  existing = path;
  while (AttributesOf(existing) == INVALID_FILE_ATTRIBUTES) {
    const int error = LastErrno();
    // Any failure other than "not found", such as access denied, stops the walk with its own
    // errno.
    if (error != ENOENT) return error;
    missing.push_back(existing);
    std::string parent = FolderOf(existing);
    // A root or "." is its own folder, so a walk that reaches it without finding anything ends
    // here.
    if (parent == existing) return ENOENT;
    existing = std::move(parent);
  }
  return 0;
}

}  // namespace

int MakeFolder(const std::string& path) {
  if (path.find('\0') != std::string::npos) return EINVAL;
  return CreateDirectoryW(LongPath(path).c_str(), nullptr) ? 0 : LastErrno();
}

int MakeOrReuseFolder(const std::string& path) {
  const int error = MakeFolder(path);
  // Only "already there" is looked at again; success and every other error pass straight out.
  if (error != EEXIST) return error;
  const DWORD attributes = AttributesOf(path);
  // Something already at the name counts only if it is a real folder. A file, or a link to a
  // folder, stays EEXIST.
  return IsFolder(attributes) && !IsLink(attributes) ? 0 : EEXIST;
}

int SetFolderModified(const std::string& path, std::int64_t seconds, std::uint32_t nanoseconds) {
  if (path.find('\0') != std::string::npos) return EINVAL;
  FILETIME modification{};
  if (!ToFileTime(seconds, nanoseconds, modification)) return EINVAL;
  // A folder opens only with backup semantics; a link there is opened itself, not followed.
  HANDLE folder = CreateFileW(LongPath(path).c_str(), FILE_WRITE_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (folder == INVALID_HANDLE_VALUE) return LastErrno();
  // Null creation and access times leave those two unchanged.
  const int error = SetFileTime(folder, nullptr, nullptr, &modification) ? 0 : LastErrno();
  CloseHandle(folder);
  return error;
}

int CheckFolder(const std::string& path) {
  const DWORD attributes = AttributesOf(path);
  // The NUL check stands in for LastErrno, because AttributesOf set no last error in that case.
  if (attributes == INVALID_FILE_ATTRIBUTES) return path.find('\0') != std::string::npos ? EINVAL : LastErrno();
  return IsFolder(attributes) ? 0 : ENOTDIR;
}

int CheckNewFile(const std::string& path) {
  if (path.find('\0') != std::string::npos) return EINVAL;
  const DWORD attributes = AttributesOf(path);
  // An existing entry is never overwritten. When nothing is there, the folder it would go into
  // must exist and be a folder.
  if (attributes != INVALID_FILE_ATTRIBUTES) return IsFolder(attributes) ? EISDIR : EEXIST;
  return CheckWritableFolder(FolderOf(path));
}

// Windows keeps the right to create entries in the folder's access list,
// which only a try answers: a read-only attribute on a folder does not
// stop writes into it. A read-only medium says so when the file is made.
int CheckWritableFolder(const std::string& path) { return CheckFolder(path); }

int CheckFolderToWrite(const std::string& path) {
  // NearestExisting needs a non-empty path, because "" would be looked up as is.
  if (path.empty() || path.find('\0') != std::string::npos) return EINVAL;
  std::string existing;
  std::vector<std::string> missing;
  if (int error = NearestExisting(path, existing, missing); error != 0) return error;
  // Only the nearest existing folder is checked, since the missing ones below it are made later.
  return CheckWritableFolder(existing);
}

int MakeFolders(const std::string& path) {
  if (path.empty() || path.find('\0') != std::string::npos) return EINVAL;
  std::string existing;
  std::vector<std::string> missing;
  if (int error = NearestExisting(path, existing, missing); error != 0) return error;
  // The nearest existing entry must be a folder before anything is created beneath it.
  if (int error = CheckFolder(existing); error != 0) return error;
  // The missing list runs nearest first, so it is walked backwards, which makes each parent before
  // its child.
  for (auto folder = missing.rbegin(); folder != missing.rend(); ++folder) {
    if (int error = MakeOrReuseFolder(*folder); error != 0) return error;
  }
  return 0;
}

bool IsPlainFile(const std::string& path) {
  const DWORD attributes = AttributesOf(path);
  // Links, folders and device entries are all turned down, so only an ordinary file passes.
  return attributes != INVALID_FILE_ATTRIBUTES && !IsFolder(attributes) && !IsLink(attributes) &&
         (attributes & FILE_ATTRIBUTE_DEVICE) == 0;
}

std::optional<std::uint64_t> FreeBytes(const std::string& path) {
  ULARGE_INTEGER available{};
  // A path that is not an existing folder, including a file still to be made, is measured on its
  // folder.
  std::wstring folder = LongPath(IsFolder(AttributesOf(path)) ? path : FolderOf(path));
  // GetDiskFreeSpaceExW takes a folder name ending in a separator.
  if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
  // The count is the space free to this caller, after any quota, and not the volume's total free
  // space.
  if (!GetDiskFreeSpaceExW(folder.c_str(), &available, nullptr, nullptr)) return std::nullopt;
  return available.QuadPart;
}

// Windows counts a name's length in UTF-16 units, the engine in bytes of
// UTF-8; a name of N bytes never takes more than N units, so it always fits.
std::uint32_t MaxNameBytes(const std::string& folder) {
  wchar_t volume[MAX_PATH + 1] = {};
  DWORD longest = 0;
  if (!GetVolumePathNameW(LongPath(folder).c_str(), volume, MAX_PATH) ||
      !GetVolumeInformationW(volume, nullptr, 0, nullptr, &longest, nullptr, nullptr, 0) || longest == 0) {
    // 255 is used when the volume cannot be found or reports no limit.
    longest = 255;
  }
  return longest;
}

OutputFile::~OutputFile() {
  // Closing here neither flushes nor sets the length, so a trailing Skip not ended by EndHole is
  // lost.
  if (fd_ >= 0) windows::CloseDescriptor(fd_);
}

int OutputFile::Create(const std::string& path) {
  // A second Create on an open file is refused, and the file already open is kept.
  if (fd_ >= 0) return EBUSY;
  int error = 0;
  // On failure fd_ is -1, and error holds the errno from CreateNewFile.
  fd_ = windows::CreateNewFile(path, false, error);
  position_ = 0;
  written_ = 0;
  return error;
}

int OutputFile::Write(const void* data, std::size_t count) {
  // Data goes at position_, so bytes passed over by Skip stay unwritten between writes.
  if (int error = windows::WriteAllAt(fd_, position_, data, count); error != 0) return error;
  position_ += count;
  // After a write the file really reaches position_, so EndHole has nothing to do until the next
  // Skip.
  written_ = position_;
  return 0;
}

int OutputFile::Skip(std::uint64_t count) {
  // Keeps the position within a signed 64-bit file offset. Example: at position 10, a skip of
  // INT64_MAX - 9 is refused.
  if (count > static_cast<std::uint64_t>(INT64_MAX) - position_) return EFBIG;
  position_ += count;
  return 0;
}

int OutputFile::EndHole() {
  // Nothing to do unless a Skip left the position past the last byte written.
  if (written_ >= position_) return 0;
  if (int error = windows::SetLength(fd_, position_); error != 0) return error;
  written_ = position_;
  return 0;
}

int OutputFile::SetTimes(std::optional<std::int64_t> access, std::optional<std::int64_t> modification,
                         std::uint32_t modificationNanoseconds) {
  // The length is set first, because changing it after the times could move the modification time
  // again.
  if (int error = EndHole(); error != 0) return error;
  FILETIME accessTime{};
  FILETIME modificationTime{};
  // The access time is taken in whole seconds, and only the modification time gets nanoseconds.
  if ((access && !ToFileTime(*access, 0, accessTime)) ||
      (modification && !ToFileTime(*modification, modificationNanoseconds, modificationTime))) {
    return EINVAL;
  }
  // Creation time is left as it is, and a time not given is left unchanged as well.
  const bool set = SetFileTime(windows::HandleOf(fd_), nullptr, access ? &accessTime : nullptr,
                               modification ? &modificationTime : nullptr);
  return set ? 0 : LastErrno();
}

int OutputFile::Close() { return CloseAfter(false); }

int OutputFile::Finish() { return CloseAfter(true); }

int OutputFile::CloseAfter(bool flush) {
  // Closing a file that is not open, or is already closed, succeeds with nothing to do.
  if (fd_ < 0) return 0;
  int error = EndHole();
  if (flush && error == 0) error = windows::FlushToDevice(fd_);
  // The descriptor is closed even after an earlier error, and the first error found is the one
  // returned.
  if (const int closed = windows::CloseDescriptor(fd_); closed != 0 && error == 0) error = closed;
  // The descriptor is marked closed even when closing failed, so it is never closed twice.
  fd_ = -1;
  return error;
}

int RemoveFile(const std::string& path) {
  if (path.find('\0') != std::string::npos) return EINVAL;
  return DeleteFileW(LongPath(path).c_str()) ? 0 : LastErrno();
}

int ReplaceFile(const std::string& from, const std::string& to) {
  if (from.find('\0') != std::string::npos || to.find('\0') != std::string::npos) return EINVAL;
  // MOVEFILE_WRITE_THROUGH makes the call return only once the move is on disk.
  const DWORD flags = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
  return MoveFileExW(LongPath(from).c_str(), LongPath(to).c_str(), flags) ? 0 : LastErrno();
}

// MoveFileExW without MOVEFILE_REPLACE_EXISTING refuses an existing name itself.
int RenameNoReplace(const std::string& from, const std::string& to) {
  if (from.find('\0') != std::string::npos || to.find('\0') != std::string::npos) return EINVAL;
  // No replace flag here, so an existing target makes the move fail.
  return MoveFileExW(LongPath(from).c_str(), LongPath(to).c_str(), MOVEFILE_WRITE_THROUGH) ? 0 : LastErrno();
}

}  // namespace platform
