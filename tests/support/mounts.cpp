/*
 * Wraps losetup, partx and the mount tools in scoped objects. Each constructor runs its tool and
 * keeps the outcome (path_ or mounted_), and each destructor undoes the step only when it took
 * effect. MountsUnavailable gives tests a single up-front reason to skip.
 */
#include "tests/support/mounts.h"

#include <algorithm>
#include <cstdio>
#include <unistd.h>

#include "tests/support/tools.h"

std::optional<std::string> MountsUnavailable() {
  // The root check comes first, so its message wins over the others.
  if (::geteuid() != 0) return "needs root to attach loop devices and mount";
  if (::access("/dev/loop-control", F_OK) != 0) return "no loop devices on this machine (/dev/loop-control)";
  if (::access("/dev/fuse", F_OK) != 0) return "no FUSE on this machine (/dev/fuse)";
  // The first missing tool in this order is the one reported.
  for (const char* tool : {"losetup", "mkntfs", "ntfs-3g", "bindfs", "mkfs.ext4", "partx"}) {
    if (!HaveTool(tool)) return std::string("needs ") + tool;
  }
  return std::nullopt;
}

namespace {

std::vector<std::string> LosetupArguments(const std::filesystem::path& file, std::uint64_t offset,
                                          std::uint64_t sizeLimit, std::uint32_t sectorSize) {
  // -f takes the first free loop device and --show prints its path, which the constructor reads
  // back.
  std::vector<std::string> argv{"losetup", "-f", "--show"};
  // A zero leaves its option off; an offset of 1048576 adds "-o 1048576".
  if (sectorSize != 0) argv.insert(argv.end(), {"--sector-size", std::to_string(sectorSize)});
  if (offset != 0) argv.insert(argv.end(), {"-o", std::to_string(offset)});
  if (sizeLimit != 0) argv.insert(argv.end(), {"--sizelimit", std::to_string(sizeLimit)});
  argv.push_back(file.string());
  return argv;
}

// The partitions the kernel shows under a disk's folder in /sys/block.
std::vector<std::string> PartitionNames(const std::string& device) {
  std::vector<std::string> names;
  // "/dev/loop3" becomes /sys/block/loop3. The error_code overload turns a missing folder into an
  // empty list instead of an exception.
  const std::filesystem::path disk = "/sys/block/" + std::filesystem::path(device).filename().string();
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(disk, error)) {
    if (std::filesystem::exists(entry.path() / "partition")) names.push_back(entry.path().filename().string());
  }
  // loop0p2 before loop0p10.
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    // Shorter names sort first, so "loop0p2" (7 characters) comes before "loop0p10" (8).
    return a.size() != b.size() ? a.size() < b.size() : a < b;
  });
  return names;
}

}  // namespace

LoopDevice::LoopDevice(const std::filesystem::path& file, std::uint64_t offset, std::uint64_t sizeLimit,
                       std::uint32_t sectorSize)
    : LoopDevice(LosetupArguments(file, offset, sizeLimit, sectorSize), false) {}

LoopDevice LoopDevice::WithPartitions(const std::filesystem::path& disk) {
  std::vector<std::string> argv = LosetupArguments(disk, 0, 0, 0);
  // Inserted right after "losetup".
  argv.insert(argv.begin() + 1, "--partscan");
  return LoopDevice(argv, true);
}

LoopDevice::LoopDevice(const std::vector<std::string>& argv, bool partitions) {
  ToolResult attached = RunTool(argv);
  std::string shown = attached.output;
  // Construction goes on after a failure; path_ is set only if the output's last line is a /dev/
  // path.
  if (attached.status != 0) std::fprintf(stderr, "losetup failed: %s\n", shown.c_str());
  while (!shown.empty() && (shown.back() == '\n' || shown.back() == ' ')) shown.pop_back();
  // A warning (a read-only file is attached read-only) may come before the device.
  const std::size_t lastLine = shown.find_last_of('\n');
  // "warning: ...\n/dev/loop4" becomes "/dev/loop4".
  if (lastLine != std::string::npos) shown.erase(0, lastLine + 1);
  // rfind at position 0 acts as a starts-with test.
  if (shown.rfind("/dev/", 0) == 0) path_ = shown;
  if (partitions) ShowPartitions();
}

// A kernel built without partition-table readers scans nothing for
// --partscan; partx reads the table itself and adds the partitions, and
// detaching the device (attached with --partscan) removes them again.
void LoopDevice::ShowPartitions() {
  // Nothing to do without a device, or when the kernel already listed partitions.
  if (path_.empty() || !PartitionNames(path_).empty()) return;
  const ToolResult added = RunTool({"partx", "--add", path_});
  if (added.status != 0) std::fprintf(stderr, "partx failed: %s\n", added.output.c_str());
}

std::vector<std::string> LoopDevice::Partitions() const {
  std::vector<std::string> devices;
  for (const std::string& name : PartitionNames(path_)) devices.push_back("/dev/" + name);
  return devices;
}

LoopDevice::~LoopDevice() {
  // Only a device that was attached is detached.
  if (!path_.empty()) RunTool({"losetup", "-d", path_});
}

Mount::Mount(Kind kind, const std::string& source, const std::filesystem::path& mountPoint) : mountPoint_(mountPoint) {
  // Parent folders are created too.
  std::filesystem::create_directories(mountPoint);
  const std::string point = mountPoint.string();
  std::vector<std::string> argv;
  switch (kind) {
    case Kind::Ntfs3g: argv = {"ntfs-3g", source, point}; break;
    case Kind::ExfatFuse: argv = {"mount.exfat-fuse", source, point}; break;
    case Kind::Bind: argv = {"mount", "--bind", source, point}; break;
    case Kind::Kernel: argv = {"mount", source, point}; break;
    case Kind::Bindfs: argv = {"bindfs", source, point}; break;
  }
  ToolResult mount = RunTool(argv);
  if (mount.status != 0) std::fprintf(stderr, "%s failed: %s\n", argv.front().c_str(), mount.output.c_str());
  // mounted_ comes from the mountpoint check rather than the mount tool's status, so the
  // destructor unmounts only what is really mounted.
  mounted_ = RunTool({"mountpoint", "-q", mountPoint.string()}).status == 0;
}

Mount::~Mount() {
  // A lazy unmount lets go even while something still looks inside.
  if (mounted_) RunTool({"umount", "-l", mountPoint_.string()});
}

// Success is judged by the exit status alone.
bool MakeNtfs(const std::string& target) { return RunTool({"mkntfs", "-F", "-Q", "-q", target}).status == 0; }

bool MakeExt4(const std::string& target) { return RunTool({"mkfs.ext4", "-F", "-q", target}).status == 0; }
