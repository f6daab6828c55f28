#pragma once
// Files the program writes: images, scan-information files and, later,
// recovered files. They are always new files at the destination; nothing here
// can open an existing file for writing, so a source can never be written to
// through this interface. Every failure comes back as an errno value.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

class DestinationFile {
 public:
  virtual ~DestinationFile() = default;
  // Writes all count bytes at the end of the file; 0 or the errno of the failure.
  virtual int WriteAll(const void* bytes, std::size_t count) = 0;
  // Flushes the file to its device and closes it; 0 or the errno of the first
  // failure. A file is finished at most once; destroying it unfinished closes it.
  virtual int Finish() = 0;
};

struct CreateResult {
  std::unique_ptr<DestinationFile> file;  // null when creation failed
  int error = 0;
};

// Creates path as a new file (never replacing one that exists: EEXIST).
CreateResult CreateDestinationFile(const std::string& path);

// Removes a file; 0 or the errno of the failure.
int RemoveFile(const std::string& path);

// Puts the file at from in the place of to, replacing what is there in one step;
// 0 or the errno of the failure.
int ReplaceFile(const std::string& from, const std::string& to);

// True when both paths exist and name the same file (the same device and
// inode, whatever links or spellings lead there).
bool IsSameFile(const std::string& a, const std::string& b);

}  // namespace platform
