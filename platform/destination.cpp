/*
 * Implements the write interface with POSIX calls, returning each failure as an errno value. The
 * folder helpers share ParentOf and NearestExisting, which walk up a path until stat finds
 * something, so checking and creating both start from the nearest folder that exists. OutputFile
 * keeps its own write position: Write uses pwrite at position_, Skip only moves position_, and
 * written_ records how far the file really reaches, so EndHole can extend the file with ftruncate
 * before times are set and on closing. Create comes first; Close or Finish ends the file, after
 * which Create may be called again.
 */
#include "platform/destination.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <utility>
#include <vector>

namespace platform {
namespace {

// A NUL inside a path would end it early, and the call would act on some other file.
bool HoldsNul(const std::string& path) { return path.find('\0') != std::string::npos; }

// The folder path names an entry of: "." for a bare name, "/" at the root.
std::string ParentOf(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  // Trailing slashes are stripped first, so "a/b/" gives "a". "/x" gives "/", and "name" gives
  // ".". "/" keeps its single slash and gives "/" again.
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// The nearest of path and the folders above it that exists, with those
// missing below it, nearest first; errno when one cannot be looked at.
int NearestExisting(const std::string& path, std::string& existing, std::vector<std::string>& missing) {
  // Example: for "/d/a/b" where only "/d" exists, missing becomes {"/d/a/b", "/d/a"} and existing
  // becomes "/d". stat follows links, so a link to a folder counts as existing.
  existing = path;
  struct stat info {};
  while (::stat(existing.c_str(), &info) != 0) {
    // Any failure other than ENOENT (ENOTDIR under a file, EACCES, ...) stops the walk and is
    // returned as it is.
    if (errno != ENOENT) return errno;
    missing.push_back(existing);
    std::string parent = ParentOf(existing);
    // "/" and "." are their own parents, so a walk that reaches either without finding anything
    // ends here instead of looping.
    if (parent == existing) return ENOENT;
    existing = std::move(parent);
  }
  return 0;
}

}  // namespace

// The 0777 mode is reduced by the process umask.
int MakeFolder(const std::string& path) { return ::mkdir(path.c_str(), 0777) == 0 ? 0 : errno; }

int MakeOrReuseFolder(const std::string& path) {
  int error = MakeFolder(path);
  if (error != EEXIST) return error;
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return errno;
  // lstat does not follow links, so a link to a folder or any other entry gives EEXIST rather than
  // being reused.
  return S_ISDIR(info.st_mode) ? 0 : EEXIST;
}

int SetFolderModified(const std::string& path, std::int64_t seconds, std::uint32_t nanoseconds) {
  struct timespec times[2] = {};
  // Only the modification time is set; the access time is left as it is. Nanoseconds of 1000000000
  // or more make utimensat fail with EINVAL.
  times[0].tv_nsec = UTIME_OMIT;
  times[1] = {static_cast<time_t>(seconds), static_cast<long>(nanoseconds)};
  return ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
}

int CheckFolder(const std::string& path) {
  struct stat info {};
  // stat follows links, so unlike MakeOrReuseFolder a link to a folder passes here.
  if (::stat(path.c_str(), &info) != 0) return errno;
  return S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
}

int CheckWritableFolder(const std::string& path) {
  if (int error = CheckFolder(path); error != 0) return error;
  // The effective user's rights, and EROFS on a read-only file system even for root.
  return ::faccessat(AT_FDCWD, path.c_str(), W_OK | X_OK, AT_EACCESS) == 0 ? 0 : errno;
}

int CheckNewFile(const std::string& path) {
  if (HoldsNul(path)) return EINVAL;
  struct stat info {};
  // lstat catches a dangling link too. Any lstat failure, not just ENOENT, goes on to the folder
  // check, which then reports its own error.
  if (::lstat(path.c_str(), &info) == 0) return S_ISDIR(info.st_mode) ? EISDIR : EEXIST;
  return CheckWritableFolder(ParentOf(path));
}

int CheckFolderToWrite(const std::string& path) {
  // An empty path would otherwise walk up to "." and check the current directory.
  if (HoldsNul(path) || path.empty()) return EINVAL;
  std::string existing;
  std::vector<std::string> missing;
  if (int error = NearestExisting(path, existing, missing); error != 0) return error;
  return CheckWritableFolder(existing);
}

int MakeFolders(const std::string& path) {
  if (HoldsNul(path) || path.empty()) return EINVAL;
  std::string existing;
  std::vector<std::string> missing;
  if (int error = NearestExisting(path, existing, missing); error != 0) return error;
  // When path itself exists, missing is empty and existing is path, so a regular file there is
  // refused here with ENOTDIR.
  if (int error = CheckFolder(existing); error != 0) return error;
  // Farthest first: for missing {"/d/a/b", "/d/a"} this makes "/d/a" and then "/d/a/b". On an
  // error, the folders already made are left in place.
  for (auto folder = missing.rbegin(); folder != missing.rend(); ++folder) {
    if (int error = MakeOrReuseFolder(*folder); error != 0) return error;
  }
  return 0;
}

bool IsPlainFile(const std::string& path) {
  struct stat info {};
  // The NUL test comes first, so lstat never sees a cut-off path.
  return !HoldsNul(path) && ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::optional<std::uint64_t> FreeBytes(const std::string& path) {
  struct statvfs info {};
  if (::statvfs(path.c_str(), &info) != 0) return std::nullopt;
  // f_bavail counts blocks free to unprivileged users, in units of f_frsize.
  return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
}

std::uint32_t MaxNameBytes(const std::string& folder) {
  long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  constexpr long kCommon = 255;  // what nearly every file system allows
  // pathconf returns -1 both on failure and when there is no limit; either way 255 is assumed.
  if (limit <= 0) return kCommon;
  return static_cast<std::uint32_t>(limit > 65535 ? 65535 : limit);
}

OutputFile::~OutputFile() {
  // Unlike Close, this does not call EndHole, so bytes skipped at the end are not added to the
  // file and no error is reported.
  if (fd_ >= 0) ::close(fd_);
}

int OutputFile::Create(const std::string& path) {
  // A second Create on an open file leaves it untouched.
  if (fd_ >= 0) return EBUSY;
  if (HoldsNul(path)) return EINVAL;
  // O_EXCL with O_CREAT fails with EEXIST on anything already there, a dangling link included; the
  // mode is reduced by the umask.
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  position_ = 0;
  written_ = 0;
  return fd_ >= 0 ? 0 : errno;
}

int OutputFile::Write(const void* data, std::size_t count) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  std::size_t done = 0;
  while (done < count) {
    // pwrite ignores the descriptor's file offset, so a Skip before this leaves a gap that reads
    // back as zeros. Short writes are continued from where they stopped.
    ssize_t wrote = ::pwrite(fd_, bytes + done, count - done, static_cast<off_t>(position_ + done));
    if (wrote < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (wrote == 0) return ENOSPC;  // a device that takes nothing more is full
    done += static_cast<std::size_t>(wrote);
  }
  position_ += count;
  // Writing up to position_ makes the file at least this long, so nothing skipped remains at its
  // end.
  written_ = position_;
  return 0;
}

int OutputFile::Skip(std::uint64_t count) {
  // Keeps position_ + count within INT64_MAX so that later casts to off_t stay positive. Example:
  // with position_ at INT64_MAX - 10, a count of 11 gives EFBIG.
  if (count > static_cast<std::uint64_t>(INT64_MAX) - position_) return EFBIG;
  position_ += count;
  return 0;
}

int OutputFile::EndHole() {
  // Example: write 100 bytes, then skip 50: position_ is 150 and written_ is 100, so the file is
  // extended to 150.
  if (written_ >= position_) return 0;
  if (::ftruncate(fd_, static_cast<off_t>(position_)) != 0) return errno;
  written_ = position_;
  return 0;
}

int OutputFile::SetTimes(std::optional<std::int64_t> access, std::optional<std::int64_t> modification,
                         std::uint32_t modificationNanoseconds) {
  // Extending the file later would change its modification time again.
  if (int error = EndHole(); error != 0) return error;
  struct timespec times[2] = {};
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_nsec = UTIME_OMIT;
  // A given access time always gets 0 nanoseconds; a missing one stays at UTIME_OMIT.
  if (access) times[0] = {static_cast<time_t>(*access), 0};
  if (modification) times[1] = {static_cast<time_t>(*modification), static_cast<long>(modificationNanoseconds)};
  return ::futimens(fd_, times) == 0 ? 0 : errno;
}

int OutputFile::Close() { return CloseAfter(false); }

int OutputFile::Finish() { return CloseAfter(true); }

int OutputFile::CloseAfter(bool flush) {
  // Closing twice, or closing without a Create, is not an error.
  if (fd_ < 0) return 0;
  int error = EndHole();
  // fsync is skipped once EndHole has failed, but close still runs and fd_ is reset, so the first
  // error seen is the one returned.
  if (flush && error == 0 && ::fsync(fd_) != 0) error = errno;
  if (::close(fd_) != 0 && error == 0) error = errno;
  fd_ = -1;
  return error;
}

int RemoveFile(const std::string& path) {
  if (HoldsNul(path)) return EINVAL;
  // unlink removes a link itself, never what it points to.
  return ::unlink(path.c_str()) == 0 ? 0 : errno;
}

int ReplaceFile(const std::string& from, const std::string& to) {
  if (HoldsNul(from) || HoldsNul(to)) return EINVAL;
  // POSIX rename replaces an existing file at to in one step.
  return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int RenameNoReplace(const std::string& from, const std::string& to) {
  if (HoldsNul(from) || HoldsNul(to)) return EINVAL;
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  // EINVAL also comes from a file system that refuses the name itself: the
  // plain rename below then says so with its own error.
  if (errno != EINVAL && errno != ENOSYS) return errno;
  struct stat info {};
  // lstat counts a dangling link at to as taken. There is a gap between this check and the rename
  // below.
  if (::lstat(to.c_str(), &info) == 0) return EEXIST;
  if (errno != ENOENT) return errno;
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

}  // namespace platform
