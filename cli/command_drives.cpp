// retrova-cli drives: the disks, partitions and volumes drive discovery finds,
// as the wizard lists them.
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/commands.h"
#include "cli/json_writer.h"
#include "cli/options.h"
#include "cli/terminal_text.h"
#include "engine/volume/drive_discovery.h"
#include "engine/volume/wide_text.h"

namespace {

using Fields = std::vector<std::pair<const char*, std::string>>;

// Field order matters: PrintRecord uses the first field, "name", as the heading and lists the
// rest. All values, numbers included, become UTF-8 strings.
Fields DiskFields(const PHYSICALMEDIA& disk) {
  return {{"name", Utf16ToUtf8(disk.name)},
          {"size", Utf16ToUtf8(disk.size)},
          {"serialNumber", Utf16ToUtf8(disk.serialNumber)},
          {"interfaceType", Utf16ToUtf8(disk.interfaceType)},
          {"mediaType", Utf16ToUtf8(disk.mediaType)},
          {"model", Utf16ToUtf8(disk.model)},
          {"partitions", Utf16ToUtf8(disk.partitions)},
          {"totalCylinders", Utf16ToUtf8(disk.totalCylinders)},
          {"totalHeads", Utf16ToUtf8(disk.totalHeads)},
          {"totalSectors", Utf16ToUtf8(disk.totalSectors)}};
}

Fields PartitionFields(const PHYSICALMEDIAPARTITION& partition) {
  return {{"name", Utf16ToUtf8(partition.name)},
          {"size", Utf16ToUtf8(partition.size)},
          {"boot", Utf16ToUtf8(partition.boot)},
          {"type", Utf16ToUtf8(partition.type)},
          {"primary", Utf16ToUtf8(partition.primary)}};
}

Fields VolumeFields(const PARTITIONLOGICALVOLUMES& volume) {
  return {{"name", Utf16ToUtf8(volume.name)},
          {"size", Utf16ToUtf8(volume.size)},
          {"volumeName", Utf16ToUtf8(volume.volumeName)},
          {"serialNumber", Utf16ToUtf8(volume.serialNumber)},
          {"fileSystem", Utf16ToUtf8(volume.fileSystem)},
          {"freeSpace", Utf16ToUtf8(volume.freeSpace)},
          {"blockSize", Utf16ToUtf8(volume.blockSize)}};
}

// Each record's fields become JSON strings in order, followed by the count under countKey as a
// signed number and then devicePath.
void WriteRecord(JsonWriter& json, const Fields& fields, const char* countKey, std::int64_t count,
                 const std::string& devicePath) {
  json.BeginObject();
  for (const auto& [key, value] : fields) {
    json.Key(key);
    json.String(value);
  }
  json.Key(countKey);
  json.SignedNumber(count);
  json.Key("devicePath");
  json.String(devicePath);
  json.EndObject();
}

// Writes three flat arrays, disks, partitions and volumes, in the order the records hold them; the
// JSON carries no nesting, only each record's count, with driveType standing in the count's place
// for volumes.
std::string DrivesJson(const DRIVERECORDS& records) {
  JsonWriter json;
  json.BeginObject();
  json.Key("disks");
  json.BeginArray();
  for (const PHYSICALMEDIA& disk : records.disks) WriteRecord(json, DiskFields(disk), "partitionCount", disk.partitionCount, disk.devicePath);
  json.EndArray();
  json.Key("partitions");
  json.BeginArray();
  for (const PHYSICALMEDIAPARTITION& partition : records.partitions) {
    WriteRecord(json, PartitionFields(partition), "volumeCount", partition.volumeCount, partition.devicePath);
  }
  json.EndArray();
  json.Key("volumes");
  json.BeginArray();
  for (const PARTITIONLOGICALVOLUMES& volume : records.volumes) WriteRecord(json, VolumeFields(volume), "driveType", volume.driveType, volume.devicePath);
  json.EndArray();
  json.EndObject();
  return json.Text();
}

// A field escaped for the terminal; labels, models and serial numbers are the
// device's own words and are escaped as names are.
std::string FieldText(const std::pair<const char*, std::string>& field) {
  const std::string_view key = field.first;
  // Volume labels, models and serial numbers go through TerminalName; every other field goes
  // through TerminalSafe.
  if (key == "volumeName" || key == "model" || key == "serialNumber") return TerminalName(field.second);
  return TerminalSafe(field.second);
}

// One record as an indented block: its name and device on the first line,
// then the remaining fields. Labels and models come from the devices.
void PrintRecord(const char* kind, const Fields& fields, const std::string& devicePath, int depth,
                 const Fields& extra = {}) {
  // Two spaces per depth level: a volume at depth 2 is indented by four. fields.front() is the
  // name; each of the three field builders returns a non-empty list.
  std::string indent(static_cast<std::size_t>(depth) * 2, ' ');
  std::printf("%s%s%s  [%s]\n", indent.c_str(), kind, TerminalSafe(fields.front().second).c_str(), TerminalSafe(devicePath).c_str());
  for (std::size_t i = 1; i < fields.size(); ++i) {
    std::printf("%s  %s: %s\n", indent.c_str(), fields[i].first, FieldText(fields[i]).c_str());
  }
  // Extra values are printed as given; the only caller passes driveType as decimal digits.
  for (const auto& [key, value] : extra) std::printf("%s  %s: %s\n", indent.c_str(), key, value.c_str());
}

void PrintDrives(const DRIVERECORDS& records) {
  // Only disks are checked: with no disks nothing else is printed, since partitions and volumes
  // are reached only through their disk's range.
  if (records.disks.empty()) std::printf("No drives found.\n");
  for (std::size_t d = 0; d < records.disks.size(); ++d) {
    const PHYSICALMEDIA& disk = records.disks[d];
    PrintRecord("", DiskFields(disk), disk.devicePath, 0);
    RecordRange partitions = PartitionsOfDisk(records, d);
    // Partitions of disk d are records.partitions[first] up to first + count; volumes of a
    // partition are found the same way below.
    for (std::size_t p = partitions.first; p < partitions.first + partitions.count; ++p) {
      const PHYSICALMEDIAPARTITION& partition = records.partitions[p];
      PrintRecord("Partition ", PartitionFields(partition), partition.devicePath, 1);
      RecordRange volumes = VolumesOfPartition(records, p);
      for (std::size_t v = volumes.first; v < volumes.first + volumes.count; ++v) {
        const PARTITIONLOGICALVOLUMES& volume = records.volumes[v];
        PrintRecord("Volume ", VolumeFields(volume), volume.devicePath, 2, {{"driveType", std::to_string(volume.driveType)}});
      }
    }
  }
}

}  // namespace

int RunDrives(const Arguments& args) {
  // Accepts only the json and quiet switches and takes no option values; any positional word is a
  // usage error.
  CommandLine line = ParseCommandLine(args, {}, {"json", "quiet"});
  if (!line.words.empty()) throw UsageError("drives takes no arguments");
  DRIVERECORDS records;
  DiscoverDrives(records);
  if (line.Has("json")) {
    std::printf("%s\n", DrivesJson(records).c_str());
  } else {
    PrintDrives(records);
  }
  // Both output forms end with EXIT_DONE; discovery reports no failure here.
  return EXIT_DONE;
}
