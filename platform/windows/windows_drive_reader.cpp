// Drives as the storage and volume requests describe them: each physical
// disk with its geometry, its partition layout and the lettered volumes on it.
#include <windows.h>
#include <winioctl.h>

#include <map>
#include <vector>

#include "platform/drive_discovery/drive_properties.h"
#include "platform/windows/windows_text.h"

namespace platform {
namespace {

// Physical drives 0 to 63 are probed. A number that does not open is skipped, and the search goes
// on past it.
constexpr unsigned long kMostDisks = 64;

// An owned device handle used only for DeviceIoControl queries. The default access of 0 allows
// queries without read rights.
class Device {
 public:
  explicit Device(const std::wstring& path, DWORD access = 0)
      : handle_(CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr)) {}
  ~Device() {
    if (Opened()) CloseHandle(handle_);
  }
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;
  bool Opened() const { return handle_ != INVALID_HANDLE_VALUE; }
  // Fails at once on a handle that did not open, so callers need not check Opened first.
  bool Ask(DWORD request, const void* question, DWORD questionSize, void* answer, DWORD answerSize) const {
    DWORD returned = 0;
    return Opened() && DeviceIoControl(handle_, request, const_cast<void*>(question), questionSize, answer, answerSize,
                                       &returned, nullptr) != 0;
  }

 private:
  HANDLE handle_;
};

std::string Trimmed(const char* text) {
  std::string value = text;
  const std::size_t first = value.find_first_not_of(' ');
  const std::size_t last = value.find_last_not_of(' ');
  // Only spaces are trimmed. Text made only of spaces, or empty text, becomes "".
  return first == std::string::npos ? std::string() : value.substr(first, last - first + 1);
}

// The text at offset of a storage descriptor; empty when it names none.
std::string DescriptorText(const std::vector<char>& answer, DWORD offset) {
  // An offset of 0 means the descriptor holds no such text. An offset at or past the buffer's end
  // is treated the same way.
  if (offset == 0 || offset >= answer.size()) return {};
  // strnlen is bounded by the buffer's end, so text with no terminator stops there.
  return Trimmed(std::string(answer.data() + offset, strnlen(answer.data() + offset, answer.size() - offset)).c_str());
}

const char* BusName(STORAGE_BUS_TYPE bus) {
  switch (bus) {
    case BusTypeAta:
    case BusTypeSata: return "IDE";
    case BusTypeUsb: return "USB";
    case BusTypeNvme: return "NVMe";
    case BusTypeSd:
    case BusTypeMmc: return "SD";
    // Any bus not listed, SCSI and SAS included, is reported as "SCSI".
    default: return "SCSI";
  }
}

// Leaves disk unchanged when the query fails. The 4096-byte buffer holds the descriptor and the
// strings its offsets point to.
void DescribeDevice(const Device& device, DiskProperties& disk) {
  STORAGE_PROPERTY_QUERY query{};
  query.PropertyId = StorageDeviceProperty;
  query.QueryType = PropertyStandardQuery;
  std::vector<char> answer(4096);
  if (!device.Ask(IOCTL_STORAGE_QUERY_PROPERTY, &query, sizeof query, answer.data(), static_cast<DWORD>(answer.size()))) {
    return;
  }
  const auto* descriptor = reinterpret_cast<const STORAGE_DEVICE_DESCRIPTOR*>(answer.data());
  const std::string vendor = DescriptorText(answer, descriptor->VendorIdOffset);
  const std::string product = DescriptorText(answer, descriptor->ProductIdOffset);
  // Example: vendor "" and product "X" give "X"; vendor "A" and product "B" give "A B".
  disk.model = vendor.empty() ? product : product.empty() ? vendor : vendor + " " + product;
  if (std::string serial = DescriptorText(answer, descriptor->SerialNumberOffset); !serial.empty()) {
    disk.serialNumber = serial;
  }
  disk.interfaceType = BusName(descriptor->BusType);
  // RemovableMedia overrides the "Fixed hard disk media" default that ReadDisk sets.
  disk.mediaType = descriptor->RemovableMedia ? "Removable Media" : "Fixed hard disk media";
}

void DescribeGeometry(const Device& device, DiskProperties& disk) {
  DISK_GEOMETRY_EX geometry{};
  if (!device.Ask(IOCTL_DISK_GET_DRIVE_GEOMETRY_EX, nullptr, 0, &geometry, sizeof geometry)) return;
  const DISK_GEOMETRY& g = geometry.Geometry;
  disk.size = std::to_string(geometry.DiskSize.QuadPart);
  disk.totalCylinders = std::to_string(g.Cylinders.QuadPart);
  disk.totalHeads = g.TracksPerCylinder;
  // Example: a DiskSize of 1000204886016 with 512-byte sectors gives 1953525168 sectors. A
  // reported sector size of 0 is taken as 512.
  const std::uint64_t sectorBytes = g.BytesPerSector == 0 ? 512 : g.BytesPerSector;
  // The sector count comes from the byte size, not from the cylinders, heads and sectors-per-track
  // product.
  disk.totalSectors = std::to_string(static_cast<std::uint64_t>(geometry.DiskSize.QuadPart) / sectorBytes);
}

std::string PartitionTypeName(const PARTITION_INFORMATION_EX& entry) {
  if (entry.PartitionStyle == PARTITION_STYLE_GPT) return "GPT: " + windows::Narrow(entry.Gpt.Name);
  char text[32];
  std::snprintf(text, sizeof text, "MBR type 0x%02X", entry.Mbr.PartitionType);
  return text;
}

// The disk's partitions by partition number, from the disk's own layout.
std::map<unsigned long, PartitionProperties> ReadLayout(const Device& device, unsigned long diskNumber) {
  std::map<unsigned long, PartitionProperties> partitions;
  // The layout struct holds one entry itself, so this buffer has room for 128 entries.
  std::vector<std::uint8_t> answer(sizeof(DRIVE_LAYOUT_INFORMATION_EX) + 127 * sizeof(PARTITION_INFORMATION_EX));
  if (!device.Ask(IOCTL_DISK_GET_DRIVE_LAYOUT_EX, nullptr, 0, answer.data(), static_cast<DWORD>(answer.size()))) {
    return partitions;
  }
  const auto* layout = reinterpret_cast<const DRIVE_LAYOUT_INFORMATION_EX*>(answer.data());
  for (DWORD i = 0; i < layout->PartitionCount && i < 128; ++i) {
    const PARTITION_INFORMATION_EX& entry = layout->PartitionEntry[i];
    // Partition number 0 marks an entry the layout does not use as a volume.
    if (entry.PartitionNumber == 0 || entry.PartitionLength.QuadPart == 0) continue;  // unused or extended slots
    PartitionProperties partition;
    // The ID counts partitions from 0, while the device path counts from 1. Partition number 1 on
    // disk 0 gives "Disk #0, Partition #0" and "\\\\.\\Harddisk0Partition1".
    partition.deviceId = "Disk #" + std::to_string(diskNumber) + ", Partition #" + std::to_string(entry.PartitionNumber - 1);
    partition.devicePath = "\\\\.\\Harddisk" + std::to_string(diskNumber) + "Partition" + std::to_string(entry.PartitionNumber);
    partition.size = std::to_string(entry.PartitionLength.QuadPart);
    partition.bootPartition = entry.PartitionStyle == PARTITION_STYLE_MBR && entry.Mbr.BootIndicator;
    // On MBR only the first four slots count as primary, and every GPT partition is primary.
    partition.primaryPartition = entry.PartitionStyle == PARTITION_STYLE_GPT || i < 4;
    partition.type = PartitionTypeName(entry);
    // Keyed by partition number, so the partition list comes out in ascending order of number.
    partitions[entry.PartitionNumber] = partition;
  }
  return partitions;
}

// A lettered volume, with the disk and partition numbers that place it in ReadDisk's layout.
struct LetteredVolume {
  unsigned long disk = 0;
  unsigned long partition = 0;
  VolumeProperties properties;
};

std::optional<LetteredVolume> ReadVolume(wchar_t letter) {
  const std::wstring root = std::wstring(1, letter) + L":\\";
  const UINT type = GetDriveTypeW(root.c_str());
  // Only fixed and removable drives are kept; network, optical and RAM drives are passed over.
  if (type != DRIVE_FIXED && type != DRIVE_REMOVABLE) return std::nullopt;
  Device device(L"\\\\.\\" + std::wstring(1, letter) + L":");
  STORAGE_DEVICE_NUMBER number{};
  // The device number links the letter to a physical drive. A volume that cannot give one, such as
  // one spanning disks, is left out.
  if (!device.Ask(IOCTL_STORAGE_GET_DEVICE_NUMBER, nullptr, 0, &number, sizeof number)) return std::nullopt;
  LetteredVolume volume;
  volume.disk = number.DeviceNumber;
  volume.partition = number.PartitionNumber;
  VolumeProperties& v = volume.properties;
  v.name = windows::Narrow(std::wstring(1, letter) + L":");
  v.devicePath = "\\\\.\\" + v.name;
  // 2 for removable and 3 for fixed, which are the values of the DRIVE_ constants themselves.
  v.driveType = type == DRIVE_REMOVABLE ? 2 : 3;
  wchar_t label[MAX_PATH + 1] = {};
  wchar_t fileSystem[MAX_PATH + 1] = {};
  DWORD serial = 0;
  if (GetVolumeInformationW(root.c_str(), label, MAX_PATH, &serial, nullptr, nullptr, fileSystem, MAX_PATH)) {
    v.volumeName = windows::Narrow(label);
    v.fileSystem = windows::Narrow(fileSystem);
    char text[16];
    // The serial number becomes 8 upper-case hex digits.
    std::snprintf(text, sizeof text, "%08lX", static_cast<unsigned long>(serial));
    v.volumeSerialNumber = text;
  }
  ULARGE_INTEGER available{}, total{};
  if (GetDiskFreeSpaceExW(root.c_str(), &available, &total, nullptr)) {
    // The free space is what this caller may use, and the size is the volume's total.
    v.freeSpace = std::to_string(available.QuadPart);
    v.size = std::to_string(total.QuadPart);
  }
  DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, clusters = 0;
  if (GetDiskFreeSpaceW(root.c_str(), &sectorsPerCluster, &bytesPerSector, &freeClusters, &clusters)) {
    // Example: 8 sectors of 512 bytes give a block size of 4096.
    v.blockSize = std::to_string(static_cast<std::uint64_t>(sectorsPerCluster) * bytesPerSector);
  }
  return volume;
}

std::vector<LetteredVolume> ReadLetteredVolumes() {
  std::vector<LetteredVolume> volumes;
  const DWORD letters = GetLogicalDrives();
  for (int i = 0; i < 26; ++i) {
    // Bit i of the mask is drive letter 'A' + i.
    if ((letters & (1u << i)) == 0) continue;
    if (std::optional<LetteredVolume> volume = ReadVolume(static_cast<wchar_t>(L'A' + i))) volumes.push_back(*volume);
  }
  return volumes;
}

std::optional<DiskProperties> ReadDisk(unsigned long number, const std::vector<LetteredVolume>& volumes) {
  const std::wstring path = L"\\\\.\\PhysicalDrive" + std::to_wstring(number);
  // Opened with no access rights for the property and geometry queries.
  Device device(path);
  if (!device.Opened()) return std::nullopt;
  DiskProperties disk;
  disk.name = "\\\\.\\PHYSICALDRIVE" + std::to_string(number);
  disk.deviceId = disk.name;
  disk.devicePath = windows::Narrow(path);
  // Defaults kept when DescribeDevice or DescribeGeometry fails.
  disk.size = "0";
  disk.mediaType = "Fixed hard disk media";
  DescribeDevice(device, disk);
  DescribeGeometry(device, disk);
  // Reading the layout needs read access, so a second handle is opened for it.
  std::map<unsigned long, PartitionProperties> partitions = ReadLayout(Device(path, GENERIC_READ), number);
  for (const LetteredVolume& volume : volumes) {
    if (volume.disk != number) continue;
    // Indexing the map adds an empty partition when the layout has no such number, for example
    // number 0 for a disk formatted whole.
    PartitionProperties& partition = partitions[volume.partition];
    if (partition.devicePath.empty()) {  // a volume the layout did not show: the disk formatted whole
      partition.deviceId = disk.deviceId;
      partition.devicePath = volume.properties.devicePath;
      partition.size = volume.properties.size;
      partition.type = "Unpartitioned";
    }
    partition.volumes.push_back(volume.properties);
  }
  // The map's order sets the list's order, and partitions with no lettered volume are kept too.
  for (auto& [partitionNumber, partition] : partitions) disk.partitionList.push_back(partition);
  disk.partitions = static_cast<std::uint32_t>(disk.partitionList.size());
  return disk;
}

}  // namespace

std::vector<DiskProperties> ReadDiskProperties(const DriveDiscoveryPaths&) {
  // The volumes are read once and matched against every disk.
  const std::vector<LetteredVolume> volumes = ReadLetteredVolumes();
  std::vector<DiskProperties> disks;
  for (unsigned long number = 0; number < kMostDisks; ++number) {
    if (std::optional<DiskProperties> disk = ReadDisk(number, volumes)) disks.push_back(std::move(*disk));
  }
  return disks;
}

}  // namespace platform
