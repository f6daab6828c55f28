// failing-disk: a FUSE file system holding one read-only file, "disk", with the
// bytes of an image file, whose reads fail with EIO wherever they touch one of
// the chosen bad ranges: a disk with unreadable sectors on demand, for tests
// and benchmarks that must meet real read errors through the kernel.
//
//   failing-disk IMAGE MOUNTPOINT [--bad OFFSET+LENGTH[xHEALS]]... [--delay-ms N] [--foreground]
//
// OFFSET and LENGTH are bytes. A range with xHEALS fails its first HEALS reads
// and then reads normally, like a weak sector that a retry gets back.
// --delay-ms makes every failed read take that long, as a drive's own retries do.
// Without --foreground the command returns once the file system is mounted and
// serves it in the background; `fusermount3 -u MOUNTPOINT` ends it.
// Reads are passed through unbuffered (direct I/O), so every read a program
// makes reaches this process at its own offset and length, and a read that
// fails part way returns the good bytes before the bad range.
#define FUSE_USE_VERSION 31
#include <fcntl.h>
#include <fuse.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr const char* kFileName = "disk";

struct BadRange {
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
  // Reads still to fail before the range heals; negative: never heals.
  std::unique_ptr<std::atomic<long long>> failuresLeft;
};

struct Disk {
  int fd = -1;
  std::uint64_t size = 0;
  std::vector<BadRange> bad;
  int delayMs = 0;
};

Disk& TheDisk() {
  static Disk disk;
  return disk;
}

bool IsTheFile(const char* path) { return path[0] == '/' && std::strcmp(path + 1, kFileName) == 0; }

int GetAttributes(const char* path, struct stat* info, fuse_file_info*) {
  std::memset(info, 0, sizeof *info);
  if (std::strcmp(path, "/") == 0) {
    info->st_mode = S_IFDIR | 0555;
    info->st_nlink = 2;
    return 0;
  }
  if (!IsTheFile(path)) return -ENOENT;
  info->st_mode = S_IFREG | 0444;
  info->st_nlink = 1;
  info->st_size = static_cast<off_t>(TheDisk().size);
  return 0;
}

int ReadFolder(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*, fuse_readdir_flags) {
  if (std::strcmp(path, "/") != 0) return -ENOENT;
  fill(buffer, ".", nullptr, 0, fuse_fill_dir_flags{});
  fill(buffer, "..", nullptr, 0, fuse_fill_dir_flags{});
  fill(buffer, kFileName, nullptr, 0, fuse_fill_dir_flags{});
  return 0;
}

int Open(const char* path, fuse_file_info* file) {
  if (!IsTheFile(path)) return -ENOENT;
  if ((file->flags & O_ACCMODE) != O_RDONLY) return -EROFS;
  file->direct_io = 1;
  return 0;
}

// The first bad range the read [offset, offset + count) touches that still
// fails, or null.
BadRange* FailingRangeIn(std::uint64_t offset, std::uint64_t count) {
  BadRange* first = nullptr;
  for (BadRange& range : TheDisk().bad) {
    bool touches = offset < range.offset + range.length && range.offset < offset + count;
    if (!touches || *range.failuresLeft == 0) continue;
    if (first == nullptr || range.offset < first->offset) first = &range;
  }
  return first;
}

int Read(const char* path, char* buffer, size_t count, off_t offset, fuse_file_info*) {
  if (!IsTheFile(path)) return -ENOENT;
  Disk& disk = TheDisk();
  auto start = static_cast<std::uint64_t>(offset);
  if (start >= disk.size) return 0;
  count = static_cast<size_t>(std::min<std::uint64_t>(count, disk.size - start));
  if (BadRange* bad = FailingRangeIn(start, count)) {
    long long left = bad->failuresLeft->load();
    while (left > 0 && !bad->failuresLeft->compare_exchange_weak(left, left - 1)) {
    }
    if (disk.delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(disk.delayMs));
    return -EIO;
  }
  size_t done = 0;
  while (done < count) {
    ssize_t got = ::pread(disk.fd, buffer + done, count - done, static_cast<off_t>(start + done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return -errno;
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  return static_cast<int>(done);
}

void* Initialise(fuse_conn_info*, fuse_config* config) {
  // Attributes never change; the kernel may keep them. File data is never kept.
  config->kernel_cache = 0;
  config->direct_io = 1;
  return nullptr;
}

bool ParseRange(const char* text, BadRange& range) {
  char* end = nullptr;
  range.offset = std::strtoull(text, &end, 0);
  if (*end != '+') return false;
  range.length = std::strtoull(end + 1, &end, 0);
  long long heals = -1;
  if (*end == 'x') heals = std::strtoll(end + 1, &end, 0);
  if (*end != '\0' || range.length == 0 || heals == 0) return false;
  range.failuresLeft = std::make_unique<std::atomic<long long>>(heals);
  return true;
}

int Usage() {
  std::fprintf(stderr,
               "usage: failing-disk IMAGE MOUNTPOINT [--bad OFFSET+LENGTH[xHEALS]]... [--delay-ms N] "
               "[--foreground]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  Disk& disk = TheDisk();
  bool foreground = false;
  for (int i = 3; i < argc; ++i) {
    std::string option = argv[i];
    if (option == "--foreground") {
      foreground = true;
    } else if (option == "--bad" && i + 1 < argc) {
      BadRange range;
      if (!ParseRange(argv[++i], range)) return Usage();
      disk.bad.push_back(std::move(range));
    } else if (option == "--delay-ms" && i + 1 < argc) {
      disk.delayMs = std::atoi(argv[++i]);
    } else {
      return Usage();
    }
  }
  disk.fd = ::open(argv[1], O_RDONLY | O_CLOEXEC);
  struct stat info {};
  if (disk.fd < 0 || ::fstat(disk.fd, &info) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  disk.size = static_cast<std::uint64_t>(info.st_size);

  fuse_operations operations{};
  operations.getattr = GetAttributes;
  operations.readdir = ReadFolder;
  operations.open = Open;
  operations.read = Read;
  operations.init = Initialise;
  // Root may read it (a loop device over the file reads as root); anyone else
  // may too when the mount is made by root.
  std::string options = "ro,fsname=failing-disk,subtype=failing-disk";
  if (::geteuid() == 0) options += ",allow_other";
  std::vector<const char*> fuseArgs = {argv[0], argv[2], "-o", options.c_str()};
  if (foreground) fuseArgs.push_back("-f");
  return fuse_main(static_cast<int>(fuseArgs.size()), const_cast<char**>(fuseArgs.data()), &operations, nullptr);
}
