#pragma once
// The pieces the Linux drive reader is made of: sysfs attributes, the udev
// database, libblkid probes and the mount table. Each reads one source of
// facts and answers "nothing known" rather than failing.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace platform::linux_block {

// The first line of a sysfs attribute, blanks trimmed; empty when unreadable.
std::string ReadAttribute(const std::filesystem::path& file);
// A decimal attribute; 0 when missing or not a number.
std::uint64_t ReadNumber(const std::filesystem::path& file);

// The E: properties of one device in the udev database ("b8:1" for block 8:1).
std::map<std::string, std::string> ReadUdevProperties(const std::string& udevDataRoot, const std::string& devNumber);

// One entry of a disk's partition table, as far as the table tells.
struct PartitionEntry {
  bool boot = false;
  bool primary = false;
  bool extended = false;  // an extended partition only holds logical ones
  std::string type;       // a readable partition-type name
};
// The partition table of a whole disk by partition number; empty when the
// disk cannot be read or holds no table.
std::map<int, PartitionEntry> ProbePartitionTable(const std::string& diskPath);
// The same facts from the udev database, for when the disk cannot be opened.
std::optional<PartitionEntry> PartitionEntryFromUdev(const std::map<std::string, std::string>& udev);

struct FileSystemFacts {
  std::string type;
  std::string label;
  std::string uuid;
};
// The file system on a device; nothing when there is none. couldOpen tells
// whether the device was readable at all, so callers know to ask udev.
std::optional<FileSystemFacts> ProbeFileSystem(const std::string& devicePath, bool& couldOpen);
std::optional<FileSystemFacts> FileSystemFromUdev(const std::map<std::string, std::string>& udev);

// Readable names for MBR type bytes and GPT type GUIDs.
std::string MbrTypeName(int type);
std::string GptTypeName(const std::string& guid);

struct MountEntry {
  std::string source;
  std::string mountPoint;
  std::string fileSystem;
};
// The entries of a mount table in /proc/self/mounts form, escapes decoded.
std::vector<MountEntry> ReadMountTable(const std::string& mountTable);

// The first mount of devicePath (same path, same device number or same file).
std::optional<MountEntry> FindMount(const std::vector<MountEntry>& mounts, const std::string& devicePath);

struct SpaceFacts {
  std::uint64_t freeBytes = 0;  // available to an unprivileged writer
  std::uint64_t blockSize = 0;
};
// Free space and block size of the file system mounted at mountPoint.
std::optional<SpaceFacts> SpaceOf(const std::string& mountPoint);

}  // namespace platform::linux_block
