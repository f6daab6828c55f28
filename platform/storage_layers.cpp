#include "platform/storage_layers.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <linux/loop.h>
#include <optional>
#include <set>
#include <sstream>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace platform {
namespace {

// One line of /proc/self/mountinfo, with the fields the walk needs.
struct MountEntry {
  dev_t device = 0;
  std::string mountPoint;
  std::string type;
  std::string source;
  std::string superOptions;
};

bool Exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

std::optional<struct stat> StatOf(const std::string& path) {
  struct stat info {};
  if (path.empty() || ::stat(path.c_str(), &info) != 0) return std::nullopt;
  return info;
}

std::string SysDir(dev_t device) {
  return "/sys/dev/block/" + std::to_string(major(device)) + ":" + std::to_string(minor(device));
}

std::string FirstLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

// A "MAJOR:MINOR" line, as sysfs and mountinfo write device numbers.
std::optional<dev_t> ParseDeviceNumber(const std::string& text) {
  unsigned major = 0;
  unsigned minor = 0;
  char colon = 0;
  std::istringstream in(text);
  if (!(in >> major >> colon >> minor) || colon != ':') return std::nullopt;
  return makedev(major, minor);
}

std::optional<std::uint64_t> ParseNumber(const std::string& text) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  unsigned long long value = std::strtoull(text.c_str(), &end, 10);
  if (end == text.c_str()) return std::nullopt;
  return value;
}

// The devices named by the sub-folders of folder that hold a "dev" file
// (and, when mustHold is given, that file too).
std::vector<dev_t> DevicesIn(const std::string& folder, const char* mustHold) {
  std::vector<dev_t> devices;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const std::string path = entry.path().string();
    if (mustHold != nullptr && !Exists(path + "/" + mustHold)) continue;
    if (auto device = ParseDeviceNumber(FirstLine(path + "/dev"))) devices.push_back(*device);
  }
  return devices;
}

std::optional<dev_t> WholeDiskOf(dev_t partition) {
  const std::string dir = SysDir(partition);
  if (!Exists(dir + "/partition")) return std::nullopt;
  return ParseDeviceNumber(FirstLine(dir + "/../dev"));
}

// The kernel hands the backing file's device over in its own 64-bit encoding.
dev_t DecodeKernelDevice(std::uint64_t encoded) {
  const auto major = static_cast<unsigned>((encoded & 0xfff00) >> 8);
  const auto minor = static_cast<unsigned>((encoded & 0xff) | ((encoded >> 12) & 0xfff00));
  return makedev(major, minor);
}

// The node in /dev of a block device, checked to be that device.
std::optional<std::string> DeviceNode(dev_t device) {
  std::string name;
  std::ifstream uevent(SysDir(device) + "/uevent");
  for (std::string line; std::getline(uevent, line);) {
    if (line.rfind("DEVNAME=", 0) == 0) name = line.substr(8);
  }
  if (name.empty()) return std::nullopt;
  const std::string node = "/dev/" + name;
  std::optional<struct stat> info = StatOf(node);
  if (!info || !S_ISBLK(info->st_mode) || info->st_rdev != device) return std::nullopt;
  return node;
}

// What a loop device reads: part of a file, or a block device.
struct LoopSource {
  FileStretch file;
  std::optional<dev_t> blockDevice;  // set when the loop reads a block device
  bool readOnly = false;
};

std::optional<LoopSource> LoopStatus(dev_t device) {
  std::optional<std::string> node = DeviceNode(device);
  if (!node) return std::nullopt;
  const int fd = ::open(node->c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat opened {};
  loop_info64 info {};
  const bool ok = ::fstat(fd, &opened) == 0 && S_ISBLK(opened.st_mode) && opened.st_rdev == device &&
                  ::ioctl(fd, LOOP_GET_STATUS64, &info) == 0;
  ::close(fd);
  if (!ok) return std::nullopt;
  LoopSource source;
  source.file = {DecodeKernelDevice(info.lo_device), static_cast<ino_t>(info.lo_inode), info.lo_offset,
                 info.lo_sizelimit};
  if (info.lo_rdevice != 0) source.blockDevice = DecodeKernelDevice(info.lo_rdevice);
  source.readOnly = (info.lo_flags & LO_FLAGS_READ_ONLY) != 0;
  return source;
}

// Without the rights to open the loop device, sysfs still names its file.
std::optional<LoopSource> LoopFromSysfs(dev_t device) {
  const std::string dir = SysDir(device) + "/loop/";
  std::optional<struct stat> file = StatOf(FirstLine(dir + "backing_file"));
  if (!file) return std::nullopt;
  LoopSource source;
  source.file = {file->st_dev, file->st_ino, ParseNumber(FirstLine(dir + "offset")).value_or(0),
                 ParseNumber(FirstLine(dir + "sizelimit")).value_or(0)};
  if (S_ISBLK(file->st_mode)) source.blockDevice = file->st_rdev;
  source.readOnly = FirstLine(SysDir(device) + "/ro") == "1";
  return source;
}

std::optional<LoopSource> LoopBacking(dev_t device) {
  if (!Exists(SysDir(device) + "/loop")) return std::nullopt;
  if (auto source = LoopStatus(device)) return source;
  return LoopFromSysfs(device);
}

// The bytes of the whole disk's backing file that a partition covers.
std::optional<FileStretch> PartitionStretch(dev_t partition, const FileStretch& diskFile) {
  const std::string dir = SysDir(partition);
  std::optional<std::uint64_t> start = ParseNumber(FirstLine(dir + "/start"));
  std::optional<std::uint64_t> size = ParseNumber(FirstLine(dir + "/size"));
  if (!start || !size || *size == 0) return std::nullopt;
  return FileStretch{diskFile.device, diskFile.inode, diskFile.offset + *start * 512, *size * 512};
}

// The backing file of the loop device under a partition (the disk's
// backing), cut to the partition; the whole file when the partition's place
// cannot be read. Nothing when the disk reads a device rather than a file.
std::optional<FileStretch> PartitionBacking(dev_t partition, const LoopSource& diskBacking) {
  if (diskBacking.blockDevice) return std::nullopt;
  if (auto stretch = PartitionStretch(partition, diskBacking.file)) return stretch;
  return FileStretch{diskBacking.file.device, diskBacking.file.inode, 0, 0};
}

// mountinfo writes blanks, tabs, newlines and backslashes as \ooo.
std::string Unescape(const std::string& text) {
  auto octal = [](char c) { return c >= '0' && c <= '7'; };
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 3 < text.size() && octal(text[i + 1]) && octal(text[i + 2]) && octal(text[i + 3])) {
      out += static_cast<char>((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 + (text[i + 3] - '0'));
      i += 3;
      continue;
    }
    out += text[i];
  }
  return out;
}

std::vector<MountEntry> ReadMounts() {
  std::vector<MountEntry> mounts;
  std::ifstream in("/proc/self/mountinfo");
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string id, parent, number, root, mountPoint, options, word;
    if (!(fields >> id >> parent >> number >> root >> mountPoint >> options)) continue;
    while (fields >> word && word != "-") {}  // optional fields end at "-"
    MountEntry entry;
    if (!(fields >> entry.type >> entry.source)) continue;
    fields >> entry.superOptions;
    std::optional<dev_t> device = ParseDeviceNumber(number);
    if (!device) continue;
    entry.device = *device;
    entry.mountPoint = Unescape(mountPoint);
    entry.source = Unescape(entry.source);
    mounts.push_back(std::move(entry));
  }
  return mounts;
}

// The value of one comma-separated "name=value" option, unescaped: a path
// holding a comma or blank is written with octal escapes.
std::string OptionValue(const std::string& options, const std::string& name) {
  std::istringstream in(options);
  for (std::string option; std::getline(in, option, ',');) {
    if (option.rfind(name + "=", 0) == 0) return Unescape(option.substr(name.size() + 1));
  }
  return {};
}

bool IsBlockDeviceNumber(dev_t device) { return Exists(SysDir(device)); }

// A program, not the kernel, decides where a FUSE file system's writes go.
bool IsFuse(const std::string& type) { return type == "fuse" || type == "fuseblk" || type.starts_with("fuse."); }
// File systems kept in memory: their writes reach no device.
bool InMemory(const std::string& type) { return type == "tmpfs" || type == "ramfs" || type == "devtmpfs"; }

// Walks down from a file system through every layer under it, once each.
class LayerWalk {
 public:
  LayerWalk() : mounts_(ReadMounts()) {}

  void FileSystem(dev_t fileSystem, const std::string& pathInside) {
    if (!fileSystems_.insert(fileSystem).second) return;
    bool followed = IsBlockDeviceNumber(fileSystem);
    BlockDevice(fileSystem);
    for (const MountEntry* mount : MountsOf(fileSystem, pathInside)) {
      if (IsFuse(mount->type)) layers.unprovable = true;
      if (InMemory(mount->type)) followed = true;
      if (mount->type == "overlay") {
        const std::string upper = OptionValue(mount->superOptions, "upperdir");
        if (auto folder = StatOf(upper)) {
          FileSystem(folder->st_dev, upper);
          followed = true;
        }
      }
      std::optional<struct stat> source = mount->source.starts_with('/') ? StatOf(mount->source) : std::nullopt;
      if (source && S_ISBLK(source->st_mode)) BlockDevice(source->st_rdev);
      if (source && S_ISREG(source->st_mode)) File({source->st_dev, source->st_ino, 0, 0}, mount->source);
      // A passthrough names the folder it serves: what lies under that is written too.
      if (source && S_ISDIR(source->st_mode)) FileSystem(source->st_dev, mount->source);
      followed = followed || (source && (S_ISBLK(source->st_mode) || S_ISREG(source->st_mode)));
    }
    if (!followed) layers.unprovable = true;
  }

  StorageLayers layers;

 private:
  void BlockDevice(dev_t device) {
    if (!IsBlockDeviceNumber(device) || !devices_.insert(device).second) return;
    layers.blockDevices.push_back(device);
    LowerLayers(device);
    if (std::optional<dev_t> disk = WholeDiskOf(device)) DiskUnder(device, *disk);
  }

  // What a device writes into, without the device itself: its loop backing
  // file or device and the devices a mapped or RAID device is made of.
  void LowerLayers(dev_t device) {
    if (std::optional<LoopSource> backing = LoopBacking(device)) {
      if (backing->blockDevice) {
        BlockDevice(*backing->blockDevice);
      } else {
        File(backing->file, FirstLine(SysDir(device) + "/loop/backing_file"));
      }
    }
    for (dev_t slave : DevicesIn(SysDir(device) + "/slaves", nullptr)) BlockDevice(slave);
  }

  // A partition writes into what lies under its whole disk, but only where
  // the partition lies: a sibling partition's bytes are not reached.
  void DiskUnder(dev_t partition, dev_t disk) {
    if (std::optional<LoopSource> backing = LoopBacking(disk)) {
      if (backing->blockDevice) BlockDevice(*backing->blockDevice);
      if (std::optional<FileStretch> stretch = PartitionBacking(partition, *backing)) {
        File(*stretch, FirstLine(SysDir(disk) + "/loop/backing_file"));
      }
    }
    for (dev_t slave : DevicesIn(SysDir(disk) + "/slaves", nullptr)) BlockDevice(slave);
  }

  // A file written through a layer; the file system holding it is written too.
  void File(const FileStretch& stretch, const std::string& path) {
    layers.files.push_back(stretch);
    FileSystem(stretch.device, path);
  }

  // The mounts of a file system. A btrfs subvolume's st_dev is not the one
  // mountinfo shows; the mount holding the path stands in for it then.
  std::vector<const MountEntry*> MountsOf(dev_t fileSystem, const std::string& pathInside) const {
    std::vector<const MountEntry*> found;
    for (const MountEntry& mount : mounts_) {
      if (mount.device == fileSystem) found.push_back(&mount);
    }
    if (!found.empty() || pathInside.empty()) return found;
    char resolved[PATH_MAX];
    if (::realpath(pathInside.c_str(), resolved) == nullptr) return found;
    const std::string path = resolved;
    const MountEntry* deepest = nullptr;
    for (const MountEntry& mount : mounts_) {
      const std::string& point = mount.mountPoint;
      const bool holds = point == "/" || path == point || path.starts_with(point + "/");
      if (holds && (deepest == nullptr || point.size() >= deepest->mountPoint.size())) deepest = &mount;
    }
    if (deepest != nullptr) found.push_back(deepest);
    return found;
  }

  std::vector<MountEntry> mounts_;
  std::set<dev_t> fileSystems_;
  std::set<dev_t> devices_;
};

bool Holds(const std::vector<dev_t>& devices, dev_t device) {
  return std::find(devices.begin(), devices.end(), device) != devices.end();
}

// A loop device attached read-write over one of the devices.
bool LoopWritesInto(const std::vector<dev_t>& devices) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/sys/block", error)) {
    if (!entry.path().filename().string().starts_with("loop")) continue;
    std::optional<dev_t> loop = ParseDeviceNumber(FirstLine(entry.path().string() + "/dev"));
    std::optional<LoopSource> backing = loop ? LoopBacking(*loop) : std::nullopt;
    if (backing && backing->blockDevice && !backing->readOnly && Holds(devices, *backing->blockDevice)) return true;
  }
  return false;
}

// The access mode of an open descriptor of another process, from its fdinfo.
bool OpenForWriting(const std::string& fdinfo) {
  std::ifstream in(fdinfo);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("flags:", 0) != 0) continue;
    const unsigned long flags = std::strtoul(line.c_str() + 6, nullptr, 8);
    return (flags & O_ACCMODE) != O_RDONLY;
  }
  return false;
}

// A process holding one of the devices open for writing without claiming it.
bool ProcessWritesInto(const std::vector<dev_t>& devices) {
  std::error_code error;
  for (const auto& process : std::filesystem::directory_iterator("/proc", error)) {
    const std::string pid = process.path().filename().string();
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code fdError;
    for (const auto& fd : std::filesystem::directory_iterator(process.path() / "fd", fdError)) {
      std::optional<struct stat> target = StatOf(fd.path().string());
      if (!target || !S_ISBLK(target->st_mode) || !Holds(devices, target->st_rdev)) continue;
      if (OpenForWriting("/proc/" + pid + "/fdinfo/" + fd.path().filename().string())) return true;
    }
  }
  return false;
}

// Tries to claim a device the way a mount does; EBUSY says something holds it.
HoldState ExclusiveClaim(dev_t device) {
  std::optional<std::string> node = DeviceNode(device);
  if (!node) return HoldState::Unknown;
  const int fd = ::open(node->c_str(), O_RDONLY | O_EXCL | O_NONBLOCK | O_CLOEXEC);
  if (fd >= 0) {
    ::close(fd);
    return HoldState::Free;
  }
  return errno == EBUSY ? HoldState::Held : HoldState::Unknown;
}

}  // namespace

bool FileStretch::Overlaps(const FileStretch& other) const {
  if (!SameFile(other)) return false;
  const std::uint64_t end = length == 0 ? UINT64_MAX : offset + length;
  const std::uint64_t otherEnd = other.length == 0 ? UINT64_MAX : other.offset + other.length;
  return offset < otherEnd && other.offset < end;
}

StorageLayers LayersUnder(const std::string& existingPath) {
  LayerWalk walk;
  if (std::optional<struct stat> place = StatOf(existingPath)) walk.FileSystem(place->st_dev, existingPath);
  return std::move(walk.layers);
}

std::vector<dev_t> DevicesSharingBytes(dev_t blockDevice) {
  std::vector<dev_t> devices{blockDevice};
  for (dev_t partition : DevicesIn(SysDir(blockDevice), "partition")) devices.push_back(partition);
  if (std::optional<dev_t> disk = WholeDiskOf(blockDevice)) devices.push_back(*disk);
  return devices;
}

std::vector<FileStretch> BackingFiles(dev_t blockDevice) {
  std::vector<FileStretch> files;
  std::optional<LoopSource> backing = LoopBacking(blockDevice);
  if (backing && !backing->blockDevice) files.push_back(backing->file);
  std::optional<dev_t> disk = WholeDiskOf(blockDevice);
  std::optional<LoopSource> diskBacking = disk ? LoopBacking(*disk) : std::nullopt;
  if (diskBacking) {
    if (std::optional<FileStretch> stretch = PartitionBacking(blockDevice, *diskBacking)) files.push_back(*stretch);
  }
  return files;
}

HoldState BlockDeviceHolders(const std::vector<dev_t>& devices) {
  bool unknown = false;
  for (dev_t device : devices) {
    if (!DevicesIn(SysDir(device) + "/holders", nullptr).empty()) return HoldState::Held;
    const HoldState claim = ExclusiveClaim(device);
    if (claim == HoldState::Held) return claim;
    unknown = unknown || claim == HoldState::Unknown;
  }
  if (LoopWritesInto(devices) || ProcessWritesInto(devices)) return HoldState::Held;
  return unknown ? HoldState::Unknown : HoldState::Free;
}

}  // namespace platform
