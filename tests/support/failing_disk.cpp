/*
 * Mounts an image through the separately built failing-disk FUSE program, turning each bad range
 * into a --bad argument. The disk counts as mounted only when the program exits 0 and the mount
 * point sits on a different device from its parent. Every early return leaves mounted_ false and
 * sets why_; the destructor unmounts only a disk that was mounted.
 */
#include "tests/support/failing_disk.h"

#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/tools.h"

namespace {

// With no newline, find returns npos, so the whole text is kept.
std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// Whether path is a mount point: its device differs from its parent's.
bool IsMountPoint(const std::filesystem::path& path) {
  struct stat self {
  }, parent{};
  // Both stats must succeed; if either fails, the path is not taken as a mount point.
  return ::stat(path.c_str(), &self) == 0 && ::stat(path.parent_path().c_str(), &parent) == 0 &&
         self.st_dev != parent.st_dev;
}

}  // namespace

FailingDisk::FailingDisk(const std::filesystem::path& image, const std::vector<BadBytes>& bad, int delayMs)
    : mountPoint_(folder_ / "mnt") {
  std::filesystem::path program = BuiltProgram("failing-disk");
  if (!std::filesystem::exists(program)) {
    why_ = "no failing disk: failing-disk was not built (libfuse3-dev missing)";
    return;
  }
  if (::access("/dev/fuse", R_OK | W_OK) != 0) {
    why_ = "no failing disk: /dev/fuse is missing or not usable";
    return;
  }
  std::filesystem::create_directory(mountPoint_);
  std::vector<std::string> argv = {program.string(), image.string(), mountPoint_.string()};
  for (const BadBytes& range : bad) {
    // Offset 4096, length 512, heals 2 gives "4096+512x2"; with heals 0 the suffix is left off.
    std::string text = std::to_string(range.offset) + "+" + std::to_string(range.length);
    if (range.heals > 0) text += "x" + std::to_string(range.heals);
    argv.insert(argv.end(), {"--bad", text});
  }
  if (delayMs > 0) argv.insert(argv.end(), {"--delay-ms", std::to_string(delayMs)});
  ToolResult result = RunTool(argv);
  mounted_ = result.status == 0 && IsMountPoint(mountPoint_);
  if (!mounted_) why_ = "no failing disk: FUSE mount failed: " + FirstLine(result.output);
}

FailingDisk::~FailingDisk() {
  if (!mounted_) return;
  // A lazy unmount as the last resort, so a test that left the file open
  // does not leave a mount behind.
  if (RunTool({"fusermount3", "-u", mountPoint_.string()}).status != 0) {
    RunTool({"fusermount3", "-u", "-z", mountPoint_.string()});
  }
}
