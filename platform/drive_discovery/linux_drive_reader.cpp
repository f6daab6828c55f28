// The machine's disks from sysfs: each entry of block/ that is a disk, its
// partitions (the subfolders with a "partition" attribute), and for each the
// partition-table entry and file system libblkid finds. Sizes in sysfs are
// always counted in 512-byte units, whatever the device's sector size.
#include <algorithm>
#include <cctype>

#include "platform/drive_discovery/drive_properties.h"
#include "platform/drive_discovery/linux_block_info.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using namespace linux_block;

constexpr std::uint64_t kSysfsSectorBytes = 512;
// The translation BIOSes and partitioning tools use when a disk reports no geometry.
constexpr std::uint32_t kTranslatedHeads = 255;
constexpr std::uint32_t kTranslatedSectorsPerTrack = 63;

struct BlockEntry {
  std::string name;      // as in block/, "!" standing for "/"
  fs::path dir;          // block/NAME
  std::string location;  // where the device sits in the device tree, below the sysfs root
  bool isVirtual = false;
};

struct Context {
  const DriveDiscoveryPaths& paths;
  std::vector<MountEntry> mounts;
};

// "sda2" before "sda10": runs of digits compare by value.
bool NaturalLess(const std::string& a, const std::string& b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (std::isdigit(static_cast<unsigned char>(a[i])) && std::isdigit(static_cast<unsigned char>(b[j]))) {
      std::size_t endA = i, endB = j;
      while (endA < a.size() && std::isdigit(static_cast<unsigned char>(a[endA]))) ++endA;
      while (endB < b.size() && std::isdigit(static_cast<unsigned char>(b[endB]))) ++endB;
      std::string runA = a.substr(i, endA - i), runB = b.substr(j, endB - j);
      runA.erase(0, std::min(runA.find_first_not_of('0'), runA.size()));
      runB.erase(0, std::min(runB.find_first_not_of('0'), runB.size()));
      if (runA.size() != runB.size()) return runA.size() < runB.size();
      if (runA != runB) return runA < runB;
      i = endA;
      j = endB;
    } else {
      if (a[i] != b[j]) return a[i] < b[j];
      ++i;
      ++j;
    }
  }
  return a.size() - i < b.size() - j;
}

std::string DevicePath(const std::string& devRoot, std::string sysName) {
  std::replace(sysName.begin(), sysName.end(), '!', '/');
  return devRoot + "/" + sysName;
}

bool StartsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

bool Exists(const fs::path& path) {
  std::error_code error;
  return fs::exists(path, error);
}

// RAM disks and compressed swap hold no user data; optical and floppy drives
// are not disk drives (probing an empty floppy drive stalls for seconds); a
// loop device without a backing file is an unused slot; hidden devices are
// paths of a multipath disk that is listed under its own name.
bool IsListedDisk(const BlockEntry& entry) {
  for (const char* prefix : {"ram", "zram", "sr", "fd"}) {
    if (StartsWith(entry.name, prefix)) return false;
  }
  if (ReadAttribute(entry.dir / "hidden") == "1") return false;
  if (StartsWith(entry.name, "loop")) return Exists(entry.dir / "loop" / "backing_file");
  return true;
}

std::vector<BlockEntry> ListBlockEntries(const std::string& sysRoot) {
  std::vector<BlockEntry> entries;
  std::error_code error;
  fs::path root = fs::weakly_canonical(sysRoot, error);
  for (const fs::directory_entry& item : fs::directory_iterator(fs::path(sysRoot) / "block", error)) {
    BlockEntry entry{item.path().filename().string(), item.path(), {}, false};
    std::string resolved = fs::weakly_canonical(item.path(), error).string();
    entry.location = StartsWith(resolved, root.string()) ? resolved.substr(root.string().size()) : resolved;
    entry.isVirtual = entry.location.find("/devices/virtual/") != std::string::npos;
    if (IsListedDisk(entry)) entries.push_back(entry);
  }
  std::sort(entries.begin(), entries.end(), [](const BlockEntry& a, const BlockEntry& b) {
    if (a.isVirtual != b.isVirtual) return !a.isVirtual;
    return NaturalLess(a.name, b.name);
  });
  return entries;
}

std::string InterfaceType(const BlockEntry& entry) {
  const std::string& where = entry.location;
  if (where.find("/usb") != std::string::npos) return "USB";
  if (where.find("/nvme") != std::string::npos) return "NVMe";
  if (where.find("/virtio") != std::string::npos) return "VIRTIO";
  if (where.find("/ata") != std::string::npos) return "IDE";
  if (where.find("/host") != std::string::npos) return "SCSI";
  return {};
}

// The vendor is put before the model unless it is a placeholder ("ATA") or a
// bus id ("0x1af4"); a loop device is named by its backing file.
std::string Model(const fs::path& dir) {
  std::string model = ReadAttribute(dir / "device" / "model");
  std::string vendor = ReadAttribute(dir / "device" / "vendor");
  if (!model.empty() && !vendor.empty() && vendor != "ATA" && !StartsWith(vendor, "0x")) model = vendor + " " + model;
  if (model.empty()) model = ReadAttribute(dir / "loop" / "backing_file");
  return model;
}

std::string SerialNumber(const fs::path& dir, const std::map<std::string, std::string>& udev) {
  for (const fs::path& file : {dir / "device" / "serial", dir / "serial", dir / "device" / "wwid"}) {
    std::string serial = ReadAttribute(file);
    if (!serial.empty()) return serial;
  }
  auto found = udev.find("ID_SERIAL_SHORT");
  return found == udev.end() ? std::string() : found->second;
}

void SetGeometry(DiskProperties& disk, std::uint64_t bytes, std::uint64_t sectorBytes) {
  std::uint64_t sectors = bytes / (sectorBytes != 0 ? sectorBytes : kSysfsSectorBytes);
  std::uint64_t perCylinder = std::uint64_t{kTranslatedHeads} * kTranslatedSectorsPerTrack;
  std::uint64_t cylinders = sectors / perCylinder;
  disk.totalHeads = kTranslatedHeads;
  disk.totalCylinders = std::to_string(cylinders);
  disk.totalSectors = std::to_string(cylinders * perCylinder);
}

std::optional<VolumeProperties> VolumeOn(const Context& context, const std::string& devicePath, std::uint64_t bytes,
                                         bool removable, const std::map<std::string, std::string>& udev) {
  bool couldOpen = false;
  std::optional<FileSystemFacts> facts = ProbeFileSystem(devicePath, couldOpen);
  if (!couldOpen) facts = FileSystemFromUdev(udev);
  std::optional<MountEntry> mount = FindMount(context.mounts, devicePath);
  if (!facts && mount) facts = FileSystemFacts{mount->fileSystem, {}, {}};
  if (!facts) return std::nullopt;
  VolumeProperties volume;
  volume.name = devicePath;
  volume.size = std::to_string(bytes);
  volume.volumeName = facts->label;
  volume.fileSystem = facts->type;
  volume.volumeSerialNumber = facts->uuid;
  volume.driveType = removable ? 2 : 3;
  volume.devicePath = devicePath;
  if (std::optional<SpaceFacts> space = mount ? SpaceOf(mount->mountPoint) : std::nullopt) {
    volume.freeSpace = std::to_string(space->freeBytes);
    volume.blockSize = std::to_string(space->blockSize);
  }
  return volume;
}

struct SysfsPartition {
  int number = 0;
  std::string name;
  fs::path dir;
};

std::vector<SysfsPartition> ListPartitions(const fs::path& diskDir) {
  std::vector<SysfsPartition> partitions;
  std::error_code error;
  for (const fs::directory_entry& item : fs::directory_iterator(diskDir, error)) {
    if (!Exists(item.path() / "partition")) continue;
    partitions.push_back({static_cast<int>(ReadNumber(item.path() / "partition")), item.path().filename().string(), item.path()});
  }
  std::sort(partitions.begin(), partitions.end(),
            [](const SysfsPartition& a, const SysfsPartition& b) { return a.number < b.number; });
  return partitions;
}

std::vector<PartitionProperties> ReadPartitions(const Context& context, const std::vector<SysfsPartition>& listed,
                                                const std::string& diskPath, bool removable) {
  std::vector<PartitionProperties> result;
  std::map<int, PartitionEntry> table = ProbePartitionTable(diskPath);
  for (const SysfsPartition& sysfs : listed) {
    auto udev = ReadUdevProperties(context.paths.udevDataRoot, ReadAttribute(sysfs.dir / "dev"));
    auto inTable = table.find(sysfs.number);
    std::optional<PartitionEntry> entry =
        inTable != table.end() ? std::optional<PartitionEntry>(inTable->second) : PartitionEntryFromUdev(udev);
    if (entry && entry->extended) continue;  // a container of logical partitions, listed on their own
    PartitionProperties partition;
    partition.deviceId = DevicePath(context.paths.devRoot, sysfs.name);
    partition.devicePath = partition.deviceId;
    std::uint64_t bytes = ReadNumber(sysfs.dir / "size") * kSysfsSectorBytes;
    partition.size = std::to_string(bytes);
    if (entry) {
      partition.bootPartition = entry->boot;
      partition.primaryPartition = entry->primary;
      partition.type = entry->type;
    }
    if (auto volume = VolumeOn(context, partition.devicePath, bytes, removable, udev)) partition.volumes.push_back(*volume);
    result.push_back(partition);
  }
  return result;
}

// A disk formatted as a whole, without a partition table, is listed with one
// partition standing for the whole disk, so its volume can be chosen.
std::vector<PartitionProperties> WholeDiskPartition(const Context& context, const DiskProperties& disk,
                                                    std::uint64_t bytes, bool removable,
                                                    const std::map<std::string, std::string>& udev) {
  std::optional<VolumeProperties> volume = VolumeOn(context, disk.devicePath, bytes, removable, udev);
  if (!volume) return {};
  PartitionProperties partition;
  partition.deviceId = disk.devicePath;
  partition.devicePath = disk.devicePath;
  partition.size = disk.size;
  partition.type = "Unpartitioned";
  partition.volumes.push_back(*volume);
  return {partition};
}

DiskProperties ReadDisk(const Context& context, const BlockEntry& entry) {
  DiskProperties disk;
  disk.devicePath = DevicePath(context.paths.devRoot, entry.name);
  disk.deviceId = disk.devicePath;
  auto udev = ReadUdevProperties(context.paths.udevDataRoot, ReadAttribute(entry.dir / "dev"));
  std::uint64_t bytes = ReadNumber(entry.dir / "size") * kSysfsSectorBytes;
  bool removable = ReadAttribute(entry.dir / "removable") == "1";
  disk.size = std::to_string(bytes);
  disk.model = Model(entry.dir);
  disk.serialNumber = SerialNumber(entry.dir, udev);
  disk.interfaceType = InterfaceType(entry);
  disk.mediaType = removable ? "Removable Media" : "Fixed hard disk media";
  SetGeometry(disk, bytes, ReadNumber(entry.dir / "queue" / "logical_block_size"));
  if (bytes == 0) return disk;  // a reader without media: nothing to probe
  std::vector<SysfsPartition> listed = ListPartitions(entry.dir);
  disk.partitionList = listed.empty() ? WholeDiskPartition(context, disk, bytes, removable, udev)
                                      : ReadPartitions(context, listed, disk.devicePath, removable);
  disk.partitions = static_cast<std::uint32_t>(disk.partitionList.size());
  return disk;
}

}  // namespace

std::vector<DiskProperties> ReadDiskProperties(const DriveDiscoveryPaths& paths) {
  Context context{paths, ReadMountTable(paths.mountTable)};
  std::vector<DiskProperties> disks;
  try {
    for (const BlockEntry& entry : ListBlockEntries(paths.sysRoot)) disks.push_back(ReadDisk(context, entry));
  } catch (const fs::filesystem_error&) {
    // sysfs changed under us (a device went away while being listed): keep
    // what was read; the next discovery sees the new state.
  }
  return disks;
}

}  // namespace platform
