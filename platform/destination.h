#pragma once
// The destination side of saving recovered files: folders and new files on a
// drive that is not the source. Every call takes a full path; nothing here
// changes the process's current directory. Errors are errno values.
#include <cstddef>
#include <cstdint>
#include <memory>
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
// 0 when path names a folder, else why not (ENOENT, ENOTDIR, EACCES, ...).
int CheckFolder(const std::string& path);
// Bytes an unprivileged writer may still use in the file system holding path.
std::optional<std::uint64_t> FreeBytes(const std::string& path);
// The longest name, in bytes of UTF-8, the file system holding folder accepts.
std::uint32_t MaxNameBytes(const std::string& folder);
// True when folder lies on the file system of the block device at devicePath,
// where saving could overwrite the very data being recovered.
bool FolderIsOnDevice(const std::string& folder, const std::string& devicePath);

// A file created new (never an existing one, never through a symbolic link)
// and written from its start. Holes skipped with Skip read back as zeros.
//
// Data is gathered in an aligned buffer and written a mebibyte at a time,
// straight to the device (O_DIRECT) where the file system allows it: copying
// hundreds of mebibytes through the page cache costs more than the disk
// writes themselves, and the data is on the disk when the file is closed.
// Where direct writes are refused the file falls back to ordinary ones.
class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Creates path exclusively; 0 or errno.
  int Create(const std::string& path);
  // Appends count bytes; 0 or errno (ENOSPC, EIO, ...). An error may also
  // belong to bytes appended by earlier calls.
  int Write(const void* data, std::size_t count);
  // Appends count bytes of zeros, as a hole where whole blocks allow; 0 or errno.
  int Skip(std::uint64_t count);
  // Writes what is gathered and sets the last-access and last-modification
  // times (seconds since 1970, UTC); a missing value leaves that time as it
  // is. 0 or errno.
  int SetTimes(std::optional<std::int64_t> access, std::optional<std::int64_t> modification);
  // Writes what is gathered, cuts the file at its length and closes it; 0 or
  // errno. A close error counts: data may not have reached the disk.
  int Close();
  std::uint64_t Position() const { return stagedAt_ + staged_; }
  bool IsOpen() const { return fd_ >= 0; }

 private:
  struct FreeBuffer {
    void operator()(std::uint8_t* buffer) const;
  };
  // Writes the gathered bytes at stagedAt_; the last ones of the file (final)
  // may end inside a block.
  int Flush(bool final);
  int WriteAt(const std::uint8_t* bytes, std::size_t count, std::uint64_t offset);
  // Writes everything and makes the file exactly Position() bytes long.
  int Complete();
  int fd_ = -1;
  bool direct_ = false;
  std::unique_ptr<std::uint8_t, FreeBuffer> staging_;
  std::size_t staged_ = 0;      // bytes gathered in staging_, at most kStagingBytes
  std::uint64_t stagedAt_ = 0;  // file offset of staging_[0]; a multiple of kBlock
  std::uint64_t fileEnd_ = 0;   // bytes the file holds on disk, padding of a direct write included
};

}  // namespace platform
