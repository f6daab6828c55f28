#pragma once
// Drive discovery: the machine's disks, partitions and volumes as the records
// the wizard and the command line show. Runs on the caller's thread and takes
// as long as the system needs to answer; nothing is cached between calls.
#include <optional>
#include <string>

#include "engine/volume/drive_records.h"
#include "platform/drive_discovery/drive_properties.h"

// Appends every disk that holds media, with its partitions and volumes.
// Disks are named "Disk # N" with N their place in records.disks.
void DiscoverDrives(DRIVERECORDS& records, const platform::DriveDiscoveryPaths& paths = {});

// The device path of the N-th disk drive discovery lists (0-based), which is
// what a lone digit names in a scan-information file; nothing when there is
// no such disk.
std::optional<std::string> PhysicalDiskPath(int n, const platform::DriveDiscoveryPaths& paths = {});
