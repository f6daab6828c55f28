/*
 * Prints a VOLUMEINFO as JSON or as "name: value" lines from one shared field list, so both
 * outputs name and order the fields alike. Every field is widened to 64 bits, so a single number
 * writer and std::to_string cover all of them.
 */
#include "cli/volume_output.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/filesystems/file_system_table.h"

namespace {

// Every field by its name; where two fields share bytes both names appear,
// each read as its own kind of volume defines it.
std::vector<std::pair<const char*, std::uint64_t>> Fields(const VOLUMEINFO& v) {
  // The order of this list is the printed order in both outputs; a field added here appears in
  // both.
  return {
      {"alternateBootSector", std::uint64_t{v.alternateBootSector}},
      {"volumeStartSector", std::uint64_t{v.volumeStartSector}},
      {"totalSectors", std::uint64_t{v.totalSectors}},
      {"volumeSerialNumber", std::uint64_t{v.volumeSerialNumber}},
      {"fat1Sector", std::uint64_t{v.fat1Sector}},
      {"mftCluster", std::uint64_t{v.mftCluster}},
      {"fat2Sector", std::uint64_t{v.fat2Sector}},
      {"mftMirrorCluster", std::uint64_t{v.mftMirrorCluster}},
      {"dataSector", std::uint64_t{v.dataSector}},
      {"sectorsPerFileRecord", std::uint64_t{v.sectorsPerFileRecord}},
      {"sectorsPerIndexRecord", std::uint64_t{v.sectorsPerIndexRecord}},
      {"fatEntryCount", std::uint64_t{v.fatEntryCount}},
      {"sectorsPerFat", std::uint64_t{v.sectorsPerFat}},
      {"fatKind", std::uint64_t{v.fatKind}},
      {"clusterShift", std::uint64_t{v.clusterShift}},
      {"rootCluster", std::uint64_t{v.rootCluster}},
      {"bytesPerSector", std::uint64_t{v.bytesPerSector}},
      {"sectorsPerCluster", std::uint64_t{v.sectorsPerCluster}},
      {"fileSystemKind", std::uint64_t{v.fileSystemKind}},
  };
}

}  // namespace

void WriteVolumeJson(JsonWriter& json, const VOLUMEINFO& info) {
  json.Key("fileSystem");
  // The file system's name sits beside "volume" rather than inside it, so the "volume" object
  // holds only numbers.
  json.String(FileSystemName(info.fileSystemKind));
  json.Key("volume");
  json.BeginObject();
  for (const auto& [name, value] : Fields(info)) {
    json.Key(name);
    json.Number(value);
  }
  json.EndObject();
}

std::string VolumeText(const VOLUMEINFO& info) {
  // The text form also puts the file system's name first, then the same fields as the JSON.
  std::string text = std::string("fileSystem: ") + FileSystemName(info.fileSystemKind) + "\n";
  for (const auto& [name, value] : Fields(info)) text += std::string(name) + ": " + std::to_string(value) + "\n";
  return text;
}
