/*
 * Answers questions about volumes, disks and files, returning an empty vector or nullopt rather
 * than an error when the system gives no answer. VolumeOf names the volume that holds a path.
 * DisksOf and VirtualDiskFilesUnder take that name, open the volume's device through
 * OpenVolumeDevice, and query it with ioctls or with the storage dependency call loaded at run
 * time. IdentityOf and IdentityOfHandle reduce a file to its volume serial and file index, so
 * files can be compared however a path spells them.
 */
#include "platform/windows/windows_volumes.h"

#include <windows.h>
#include <winioctl.h>
#include <virtdisk.h>

#include <vector>

#include "platform/windows/windows_text.h"

namespace platform::windows {
namespace {

// A volume's device, to ask questions of: its name without the final slash.
HANDLE OpenVolumeDevice(const std::wstring& volume) {
  std::wstring device = volume;
  // "\\?\Volume{...}\" loses its slash, and "D:\" becomes "D:" and then "\\.\D:". Access 0 asks
  // for no read or write right, which is enough for the queries made here.
  if (!device.empty() && device.back() == L'\\') device.pop_back();
  if (device.size() == 2 && device[1] == L':') device = L"\\\\.\\" + device;
  return CreateFileW(device.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
}

std::vector<unsigned long> ExtentDisks(HANDLE device) {
  std::vector<unsigned long> disks;
  // VOLUME_DISK_EXTENTS holds one DISK_EXTENT itself, so this room fits 32 extents, and the loop
  // stops at 32 to stay inside it.
  std::vector<std::uint8_t> answer(sizeof(VOLUME_DISK_EXTENTS) + 31 * sizeof(DISK_EXTENT));
  DWORD returned = 0;
  if (!DeviceIoControl(device, IOCTL_VOLUME_GET_VOLUME_DISK_EXTENTS, nullptr, 0, answer.data(),
                       static_cast<DWORD>(answer.size()), &returned, nullptr)) {
    return disks;
  }
  const auto* extents = reinterpret_cast<const VOLUME_DISK_EXTENTS*>(answer.data());
  for (DWORD i = 0; i < extents->NumberOfDiskExtents && i < 32; ++i) disks.push_back(extents->Extents[i].DiskNumber);
  return disks;
}

using DependencyQuery = DWORD(WINAPI*)(HANDLE, GET_STORAGE_DEPENDENCY_FLAG, ULONG, PSTORAGE_DEPENDENCY_INFO, PULONG);

// Not every system has the virtual-disk library; without it there are no
// virtual disks to ask about.
DependencyQuery LoadDependencyQuery() {
  // The library is never freed, so the returned pointer stays valid for as long as the static in
  // VirtualDiskFilesUnder keeps it.
  HMODULE library = LoadLibraryW(L"virtdisk.dll");
  if (library == nullptr) return nullptr;
  return reinterpret_cast<DependencyQuery>(
      reinterpret_cast<void*>(GetProcAddress(library, "GetStorageDependencyInformation")));
}

}  // namespace

std::optional<std::wstring> VolumeOf(const std::string& path) {
  wchar_t mountPoint[MAX_PATH + 1] = {};
  std::wstring root;
  if (GetVolumePathNameW(LongPath(path).c_str(), mountPoint, MAX_PATH)) {
    wchar_t name[MAX_PATH + 1] = {};
    if (GetVolumeNameForVolumeMountPointW(mountPoint, name, MAX_PATH)) return std::wstring(name);
    root = mountPoint;
  } else if (path.size() >= 2 && path[1] == ':') {
    root = Wide(path.substr(0, 2)) + L"\\";  // a drive whose root cannot be resolved now
  } else {
    return std::nullopt;
  }
  // A mount point such as "\\?\D:\" is cut to "D:\" and upper-cased, so one drive gives one string
  // however it was spelt.
  if (root.starts_with(L"\\\\?\\") && root.size() > 5 && root[5] == L':') root = root.substr(4);
  for (wchar_t& c : root) c = static_cast<wchar_t>(towupper(c));
  return root;
}

std::vector<unsigned long> DisksOf(const std::wstring& volume) {
  HANDLE device = OpenVolumeDevice(volume);
  if (device == INVALID_HANDLE_VALUE) return {};
  std::vector<unsigned long> disks = ExtentDisks(device);
  STORAGE_DEVICE_NUMBER number{};
  DWORD returned = 0;
  // When the extents query gives nothing, the storage device number of the volume's device is
  // taken as its one disk.
  if (disks.empty() && DeviceIoControl(device, IOCTL_STORAGE_GET_DEVICE_NUMBER, nullptr, 0, &number, sizeof number,
                                       &returned, nullptr)) {
    disks.push_back(number.DeviceNumber);
  }
  CloseHandle(device);
  return disks;
}

std::optional<FileIdentity> IdentityOf(const std::string& path) {
  // FILE_FLAG_BACKUP_SEMANTICS below lets folders open too, and FILE_SHARE_DELETE lets files open
  // while others hold them for deletion.
  if (path.find('\0') != std::string::npos) return std::nullopt;
  // No access asked for: only what the file system knows of the file.
  HANDLE handle = CreateFileW(LongPath(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  std::optional<FileIdentity> identity = IdentityOfHandle(handle);
  CloseHandle(handle);
  return identity;
}

std::optional<FileIdentity> IdentityOfHandle(void* handle) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(handle, &info)) return std::nullopt;
  // The volume serial plus the 64-bit index joined from its two halves, so two paths to the same
  // file give one identity.
  return FileIdentity{info.dwVolumeSerialNumber, static_cast<std::uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow};
}

std::optional<unsigned long> DiskNumberOfHandle(void* handle) {
  STORAGE_DEVICE_NUMBER number{};
  DWORD returned = 0;
  // Devices of any other type give nothing, even when they have a number.
  if (!DeviceIoControl(handle, IOCTL_STORAGE_GET_DEVICE_NUMBER, nullptr, 0, &number, sizeof number, &returned,
                       nullptr) ||
      number.DeviceType != FILE_DEVICE_DISK) {
    return std::nullopt;
  }
  return number.DeviceNumber;
}

std::vector<FileIdentity> VirtualDiskFilesUnder(const std::wstring& volume) {
  std::vector<FileIdentity> files;
  // Loaded on the first call only; later calls reuse the pointer, or its absence.
  static const DependencyQuery query = LoadDependencyQuery();
  if (query == nullptr) return files;
  HANDLE device = OpenVolumeDevice(volume);
  if (device == INVALID_HANDLE_VALUE) return files;
  std::vector<std::uint8_t> answer(16384);
  auto* info = reinterpret_cast<STORAGE_DEPENDENCY_INFO*>(answer.data());
  // Version 2 asks for Version2Entries, which carry the host volume and relative path of each
  // backing file.
  info->Version = STORAGE_DEPENDENCY_INFO_VERSION_2;
  ULONG used = 0;
  // Any status but ERROR_SUCCESS, including one for a buffer too small for every entry, gives no
  // files.
  const DWORD status = query(device, GET_STORAGE_DEPENDENCY_FLAG_HOST_VOLUMES, static_cast<ULONG>(answer.size()), info, &used);
  CloseHandle(device);
  if (status != ERROR_SUCCESS) return files;
  for (ULONG i = 0; i < info->NumberEntries; ++i) {
    const STORAGE_DEPENDENCY_INFO_TYPE_2& entry = info->Version2Entries[i];
    if (entry.HostVolumeName == nullptr || entry.DependentVolumeRelativePath == nullptr) continue;
    // The backing file is reduced to its identity so that it can be compared with a destination
    // however that destination is spelt.
    const std::wstring file = std::wstring(entry.HostVolumeName) + entry.DependentVolumeRelativePath;
    if (std::optional<FileIdentity> identity = IdentityOf(Narrow(file))) files.push_back(*identity);
  }
  return files;
}

}  // namespace platform::windows
