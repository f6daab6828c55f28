#include "tests/support/mounts.h"

#include <cstdio>
#include <unistd.h>

#include "tests/support/tools.h"

std::optional<std::string> MountsUnavailable() {
  if (::geteuid() != 0) return "needs root to attach loop devices and mount";
  if (::access("/dev/loop-control", F_OK) != 0) return "no loop devices on this machine (/dev/loop-control)";
  if (::access("/dev/fuse", F_OK) != 0) return "no FUSE on this machine (/dev/fuse)";
  for (const char* tool : {"losetup", "mkntfs", "ntfs-3g"}) {
    if (!HaveTool(tool)) return std::string("needs ") + tool;
  }
  return std::nullopt;
}

LoopDevice::LoopDevice(const std::filesystem::path& file, std::uint64_t offset, std::uint64_t sizeLimit,
                       std::uint32_t sectorSize) {
  std::vector<std::string> argv{"losetup", "-f", "--show"};
  if (sectorSize != 0) argv.insert(argv.end(), {"--sector-size", std::to_string(sectorSize)});
  if (offset != 0) argv.insert(argv.end(), {"-o", std::to_string(offset)});
  if (sizeLimit != 0) argv.insert(argv.end(), {"--sizelimit", std::to_string(sizeLimit)});
  argv.push_back(file.string());
  ToolResult attached = RunTool(argv);
  std::string shown = attached.output;
  if (attached.status != 0) std::fprintf(stderr, "losetup failed: %s\n", shown.c_str());
  while (!shown.empty() && (shown.back() == '\n' || shown.back() == ' ')) shown.pop_back();
  // A warning (a read-only file is attached read-only) may come before the device.
  const std::size_t lastLine = shown.find_last_of('\n');
  if (lastLine != std::string::npos) shown.erase(0, lastLine + 1);
  if (shown.rfind("/dev/", 0) == 0) path_ = shown;
}

LoopDevice::~LoopDevice() {
  if (!path_.empty()) RunTool({"losetup", "-d", path_});
}

Mount::Mount(Kind kind, const std::string& source, const std::filesystem::path& mountPoint) : mountPoint_(mountPoint) {
  std::filesystem::create_directories(mountPoint);
  const char* program = kind == Kind::Bind ? "mount" : kind == Kind::ExfatFuse ? "mount.exfat-fuse" : "ntfs-3g";
  std::vector<std::string> argv{program, source, mountPoint.string()};
  if (kind == Kind::Bind) argv.insert(argv.begin() + 1, "--bind");
  ToolResult mount = RunTool(argv);
  if (mount.status != 0) std::fprintf(stderr, "%s failed: %s\n", argv.front().c_str(), mount.output.c_str());
  mounted_ = RunTool({"mountpoint", "-q", mountPoint.string()}).status == 0;
}

Mount::~Mount() {
  // A lazy unmount lets go even while something still looks inside.
  if (mounted_) RunTool({"umount", "-l", mountPoint_.string()});
}

bool MakeNtfs(const std::string& target) { return RunTool({"mkntfs", "-F", "-Q", "-q", target}).status == 0; }
