#include "engine/volume/drive_discovery.h"

void DiscoverDrives(DRIVERECORDS& records, const platform::DriveDiscoveryPaths& paths) {
  for (platform::DiskProperties disk : platform::ReadDiskProperties(paths)) {
    // Numbered by place in the list, so the name, the list index and the
    // number a scan-information file records all agree, even after a reader
    // without media has been left out.
    if (disk.name.empty()) disk.name = "\\\\.\\PHYSICALDRIVE" + std::to_string(records.disks.size());
    AppendDiskRecords(records, disk);
  }
}

std::optional<std::string> PhysicalDiskPath(int n, const platform::DriveDiscoveryPaths& paths) {
  if (n < 0) return std::nullopt;
  DRIVERECORDS records;
  DiscoverDrives(records, paths);
  if (static_cast<std::size_t>(n) >= records.disks.size()) return std::nullopt;
  return records.disks[static_cast<std::size_t>(n)].devicePath;
}
