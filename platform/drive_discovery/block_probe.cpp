// Partition tables and file systems as libblkid reads them, with the udev
// database as the fallback when the device cannot be opened (a user outside
// the disk group still sees what udev recorded at boot).
#include <blkid.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/drive_discovery/linux_block_info.h"

namespace platform::linux_block {
namespace {

// Deleter for the probe handle, so each early return in the probes below frees the libblkid probe
// without a separate cleanup path.
struct ProbeCloser {
  void operator()(blkid_struct_probe* probe) const { blkid_free_probe(probe); }
};
using Probe = std::unique_ptr<blkid_struct_probe, ProbeCloser>;

// The GPT attribute bit firmware reads as "legacy BIOS bootable".
constexpr unsigned long long kGptLegacyBootable = 1ULL << 2;
// The MBR flags are compared for equality with this value, not tested as a bit, so any other flag
// value reads as not bootable.
constexpr unsigned long long kMbrBootIndicator = 0x80;

std::string Lookup(blkid_probe probe, const char* name) {
  const char* data = nullptr;
  std::size_t length = 0;
  if (blkid_probe_lookup_value(probe, name, &data, &length) != 0 || data == nullptr) return {};
  // The reported length can include the terminating NUL; trailing NULs are stripped so the text
  // compares equal to plain strings such as "filesystem".
  std::string value(data, length);
  while (!value.empty() && value.back() == '\0') value.pop_back();
  return value;
}

// Each char goes through unsigned char before tolower, so bytes above 127 are not passed as
// negative values.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// A missing key gives an empty string, which the callers read as "not known".
std::string Find(const std::map<std::string, std::string>& map, const std::string& key) {
  auto found = map.find(key);
  return found == map.end() ? std::string() : found->second;
}

}  // namespace

// Known type bytes get a name; any other code is shown in hex, masked to one byte so the text
// always fits the buffer, e.g. 0x42 gives "MBR type 0x42".
std::string MbrTypeName(int type) {
  switch (type) {
    case 0x01: return "FAT12";
    case 0x04: case 0x06: case 0x0E: return "FAT16";
    case 0x05: case 0x0F: case 0x85: return "Extended";
    case 0x07: return "NTFS/exFAT";
    case 0x0B: case 0x0C: return "FAT32";
    case 0x27: return "Windows recovery";
    case 0x82: return "Linux swap";
    case 0x83: return "Linux";
    case 0x8E: return "Linux LVM";
    case 0xEE: return "GPT protective";
    case 0xEF: return "EFI System";
    case 0xFD: return "Linux RAID";
    default: break;
  }
  char text[24];
  std::snprintf(text, sizeof text, "MBR type 0x%02X", static_cast<unsigned>(type) & 0xFFu);
  return text;
}

// The GUID is lowered before comparing because the table keys are lower case; an unknown GUID
// keeps its original spelling after the "GPT: " prefix.
std::string GptTypeName(const std::string& guid) {
  static const std::pair<const char*, const char*> kNames[] = {
      {"c12a7328-f81f-11d2-ba4b-00a0c93ec93b", "GPT: EFI System"},
      {"ebd0a0a2-b9e5-4433-87c0-68b6b72699c7", "GPT: Basic Data"},
      {"e3c9e316-0b5c-4db8-817d-f92df00215ae", "GPT: Microsoft Reserved"},
      {"de94bba4-06d1-4d40-a16a-bfd50179d6ac", "GPT: Windows Recovery"},
      {"0fc63daf-8483-4772-8e79-3d69d8477de4", "GPT: Linux filesystem"},
      {"0657fd6d-a4ab-43c4-84e5-0933c84b4f4f", "GPT: Linux swap"},
      {"e6d6d379-f507-44c2-a23c-238f2a3df928", "GPT: Linux LVM"},
      {"21686148-6449-6e6f-744e-656564454649", "GPT: BIOS boot"},
  };
  std::string lower = Lower(guid);
  for (const auto& [key, name] : kNames) {
    if (lower == key) return name;
  }
  return "GPT: " + guid;
}

// Keyed by libblkid's partition number so the caller can match each sysfs partition by its
// "partition" attribute; an unopenable disk or one without a table yields an empty map.
std::map<int, PartitionEntry> ProbePartitionTable(const std::string& diskPath) {
  std::map<int, PartitionEntry> entries;
  Probe probe(blkid_new_probe_from_filename(diskPath.c_str()));
  if (!probe) return entries;
  blkid_partlist list = blkid_probe_get_partitions(probe.get());
  if (list == nullptr) return entries;
  int count = blkid_partlist_numof_partitions(list);
  for (int i = 0; i < count; ++i) {
    blkid_partition partition = blkid_partlist_get_partition(list, i);
    if (partition == nullptr) continue;
    // Each partition's own table decides whether the GPT or the MBR rules below apply to its flags
    // and type.
    const char* tableType = blkid_parttable_get_type(blkid_partition_get_table(partition));
    bool gpt = tableType != nullptr && std::string(tableType) == "gpt";
    unsigned long long flags = blkid_partition_get_flags(partition);
    PartitionEntry entry;
    entry.boot = gpt ? (flags & kGptLegacyBootable) != 0 : flags == kMbrBootIndicator;
    entry.primary = blkid_partition_is_primary(partition) != 0;
    entry.extended = blkid_partition_is_extended(partition) != 0;
    const char* typeText = blkid_partition_get_type_string(partition);
    // A GPT partition without a type string falls back to the numeric type through the MBR names.
    entry.type = gpt && typeText != nullptr ? GptTypeName(typeText) : MbrTypeName(blkid_partition_get_type(partition));
    entries[blkid_partition_get_partno(partition)] = entry;
  }
  return entries;
}

// Without ID_PART_ENTRY_SCHEME udev recorded no partition entry. Base 0 in strtoull and strtol
// reads "0x80" as hex, and a missing value parses as 0.
std::optional<PartitionEntry> PartitionEntryFromUdev(const std::map<std::string, std::string>& udev) {
  std::string scheme = Find(udev, "ID_PART_ENTRY_SCHEME");
  if (scheme.empty()) return std::nullopt;
  std::string type = Find(udev, "ID_PART_ENTRY_TYPE");
  unsigned long long flags = std::strtoull(Find(udev, "ID_PART_ENTRY_FLAGS").c_str(), nullptr, 0);
  int number = std::atoi(Find(udev, "ID_PART_ENTRY_NUMBER").c_str());
  PartitionEntry entry;
  if (scheme == "gpt") {
    entry.boot = (flags & kGptLegacyBootable) != 0;
    entry.primary = true;
    entry.type = GptTypeName(type);
  } else {
    // E.g. type "0x07" gives code 7, named "NTFS/exFAT".
    int code = static_cast<int>(std::strtol(type.c_str(), nullptr, 0));
    entry.boot = flags == kMbrBootIndicator;
    entry.extended = code == 0x05 || code == 0x0F || code == 0x85;
    // In a dos table numbers 1 to 4 are primary unless extended, so partition 5 counts as logical;
    // other schemes count every entry as primary.
    entry.primary = scheme == "dos" ? number >= 1 && number <= 4 && !entry.extended : true;
    entry.type = MbrTypeName(code);
  }
  return entry;
}

// couldOpen is set before any return, so the caller can tell an unreadable device from one without
// a file system. Partition probing is turned off so only superblocks are examined.
std::optional<FileSystemFacts> ProbeFileSystem(const std::string& devicePath, bool& couldOpen) {
  Probe probe(blkid_new_probe_from_filename(devicePath.c_str()));
  couldOpen = probe != nullptr;
  if (!probe) return std::nullopt;
  blkid_probe_enable_partitions(probe.get(), 0);
  blkid_probe_enable_superblocks(probe.get(), 1);
  blkid_probe_set_superblocks_flags(probe.get(), BLKID_SUBLKS_LABEL | BLKID_SUBLKS_UUID | BLKID_SUBLKS_TYPE | BLKID_SUBLKS_USAGE);
  // Anything but a clean single detection reports no file system.
  if (blkid_do_safeprobe(probe.get()) != 0) return std::nullopt;
  // Superblocks with another usage, such as swap or RAID members, count as no file system.
  if (Lookup(probe.get(), "USAGE") != "filesystem") return std::nullopt;
  return FileSystemFacts{Lookup(probe.get(), "TYPE"), Lookup(probe.get(), "LABEL"), Lookup(probe.get(), "UUID")};
}

// Same usage filter on udev's keys; absent type, label or UUID become empty strings.
std::optional<FileSystemFacts> FileSystemFromUdev(const std::map<std::string, std::string>& udev) {
  if (Find(udev, "ID_FS_USAGE") != "filesystem") return std::nullopt;
  return FileSystemFacts{Find(udev, "ID_FS_TYPE"), Find(udev, "ID_FS_LABEL"), Find(udev, "ID_FS_UUID")};
}

}  // namespace platform::linux_block
