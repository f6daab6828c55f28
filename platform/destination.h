#pragma once
// Everything the program writes: recovered files, images and scan-information
// files, and the folders that hold them. A file is always created new; nothing
// here can open an existing file for writing, so a source can never be written
// to through this interface. Every call takes a full path; nothing here changes
// the process's current directory. Errors are errno values. Whether a path is
// safe to write at, away from the source, is platform/destination_check.h's.
#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// How the extraction reacts to a failed creation, in the terms of the
// Windows codes its rules were written for.
enum class CreationError {
  None,          // created
  PathNotFound,  // ENOENT, ENOTDIR (ERROR_PATH_NOT_FOUND, 3)
  NameTooLong,   // ENAMETOOLONG (ERROR_FILENAME_EXCED_RANGE, 206)
  Exists,        // EEXIST (ERROR_FILE_EXISTS 80 / ERROR_ALREADY_EXISTS 183)
  Other,         // anything else: shown with its number and text
};
CreationError ClassifyCreationError(int error);

// Creates one folder; 0 or errno. An existing entry gives EEXIST.
int MakeFolder(const std::string& path);
// Creates path as a folder unless a real folder (not a link) is there already; 0 or errno.
int MakeOrReuseFolder(const std::string& path);
// Sets the modification time of the folder at path (seconds since 1970, UTC,
// and nanoseconds), not following a link there; 0 or errno.
int SetFolderModified(const std::string& path, std::int64_t seconds, std::uint32_t nanoseconds);
// 0 when path names a folder, else why not (ENOENT, ENOTDIR, EACCES, ...).
int CheckFolder(const std::string& path);
// 0 when path is a folder the program may create entries in, else why not
// (ENOENT, ENOTDIR, EACCES, EROFS, ...).
int CheckWritableFolder(const std::string& path);
// 0 when nothing (not even a dangling link) is at path yet and its folder
// exists and may be written; EISDIR when a folder is there, EEXIST when
// anything else is, or why the folder cannot hold it (ENOENT, ENOTDIR,
// EACCES, EROFS, ...).
int CheckNewFile(const std::string& path);
// 0 when path is a folder that may be written, or can be made: nothing is
// there yet and the nearest folder above it that exists may be written.
// Else why not (ENOTDIR, EACCES, EROFS, ...).
int CheckFolderToWrite(const std::string& path);
// Makes path as a folder together with the missing folders above it, as
// "mkdir -p" does; 0 (also when it is a folder already) or errno.
int MakeFolders(const std::string& path);
// True when path is a regular file itself, not a link to one.
bool IsPlainFile(const std::string& path);
// Bytes an unprivileged writer may still use in the file system holding path.
std::optional<std::uint64_t> FreeBytes(const std::string& path);
// The longest name, in bytes of UTF-8, the file system holding folder accepts.
std::uint32_t MaxNameBytes(const std::string& folder);

// A file created new (never an existing one, never through a symbolic link)
// and written from its start. Holes skipped with Skip read back as zeros.
class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Creates path exclusively, never through a symbolic link; 0 or errno.
  int Create(const std::string& path);
  // Writes all count bytes; 0 or errno (ENOSPC, EIO, ...).
  int Write(const void* data, std::size_t count);
  // Leaves count bytes of zeros without writing them; 0 or errno.
  int Skip(std::uint64_t count);
  // Sets the last-access and last-modification times (seconds since 1970,
  // UTC); a missing value leaves that time as it is. 0 or errno.
  int SetTimes(std::optional<std::int64_t> access, std::optional<std::int64_t> modification,
               std::uint32_t modificationNanoseconds = 0);
  // Makes skipped bytes at the end part of the file and closes it; 0 or
  // errno. A close error counts: data may not have reached the disk.
  int Close();
  // As Close, but first flushes the file to its device: delayed allocation
  // lets a full disk show itself only then, so an image or scan-information
  // file is not reported as written before its data has reached the device.
  int Finish();
  std::uint64_t Position() const { return position_; }
  bool IsOpen() const { return fd_ >= 0; }

 private:
  // Extends the file over bytes skipped at its end.
  int EndHole();
  int CloseAfter(bool flush);
  int fd_ = -1;
  std::uint64_t position_ = 0;
  std::uint64_t written_ = 0;  // bytes really in the file; below position_ after a skip
};

// Removes a file; 0 or errno.
int RemoveFile(const std::string& path);
// Puts the file at from in the place of to, replacing what is there in one step; 0 or errno.
int ReplaceFile(const std::string& from, const std::string& to);
// Gives the file at from the name to, never in the place of anything there
// (EEXIST); 0 or errno. Where the file system cannot refuse in the rename
// itself (FUSE, some network file systems), the name is seen to be free just
// before: meant for folders only this program writes in.
int RenameNoReplace(const std::string& from, const std::string& to);

}  // namespace platform
