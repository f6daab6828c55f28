/*
 * Formats partition tables and volume-search results as JSON members and as text. Partition output
 * calls TableVolumes once per call and matches its volumes to partitions by index to show each
 * file system and label. Found-volume output converts each start and boot-sector position into
 * source sectors through SourceSector, while sector counts stay in the volume's own sectors. The
 * JSON writers add keys to an object the caller has already begun and ends. Empty lists still
 * produce JSON arrays, and the text forms add a "no partitions" or "no volumes found" line
 * instead.
 */
#include "cli/disk_output.h"

#include <cstdio>

#include "cli/terminal_text.h"
#include "engine/disk/volume_search.h"
#include "engine/filesystems/file_system_table.h"
#include "engine/volume/volume_info.h"

namespace {

// The volume of partition p among a table's volumes; none when it holds none.
FOUNDVOLUME VolumeOf(const std::vector<FOUNDVOLUME>& volumes, const PARTITION& p) {
  // This is a linear scan, and the first volume whose partition equals p.index wins.
  for (const FOUNDVOLUME& volume : volumes) {
    if (volume.partition == p.index) return volume;
  }
  // With no match, a value-initialised FOUNDVOLUME is returned, so the partition prints with that
  // value's file-system kind and an empty label.
  return {};
}

}  // namespace

void WritePartitionsJson(JsonWriter& json, const SourceView& device, const PARTITIONTABLE& table) {
  json.Key("scheme");
  json.String(table.scheme);
  json.Key("sectorSize");
  json.Number(table.sectorSize);
  json.Key("partitions");
  json.BeginArray();
  // The volumes are gathered once, before the loop, rather than per partition.
  const std::vector<FOUNDVOLUME> volumes = TableVolumes(device, table);
  for (const PARTITION& p : table.partitions) {
    const FOUNDVOLUME volume = VolumeOf(volumes, p);
    json.BeginObject();
    json.Key("index");
    json.Number(p.index);
    json.Key("scheme");
    json.String(table.scheme);
    json.Key("type");
    json.String(p.type);
    json.Key("name");
    json.String(p.name);
    json.Key("startSector");
    json.Number(p.startSector);
    json.Key("sectorCount");
    json.Number(p.sectorCount);
    json.Key("fileSystem");
    json.String(FileSystemName(volume.fileSystemKind));
    json.Key("label");
    json.String(volume.label);
    json.EndObject();
  }
  json.EndArray();
  json.Key("problems");
  json.BeginArray();
  // These are the same strings WarnAboutTable prints to stderr, so JSON readers see them too.
  for (const std::string& problem : table.problems) json.String(problem);
  json.EndArray();
}

std::string PartitionsText(const SourceView& device, const PARTITIONTABLE& table) {
  std::string text = "scheme: " + table.scheme + "\nsectorSize: " + std::to_string(table.sectorSize) + "\n";
  const std::vector<FOUNDVOLUME> volumes = TableVolumes(device, table);
  for (const PARTITION& p : table.partitions) {
    const FOUNDVOLUME volume = VolumeOf(volumes, p);
    text += "partition " + std::to_string(p.index) + ": start " + std::to_string(p.startSector) + ", " +
            std::to_string(p.sectorCount) + " sectors, type " + p.type;
    // Empty names are left out; names and labels go through TerminalName before reaching the
    // terminal.
    if (!p.name.empty()) text += ", name \"" + TerminalName(p.name) + "\"";
    text += std::string(", ") + FileSystemName(volume.fileSystemKind);
    if (!volume.label.empty()) text += ", label \"" + TerminalName(volume.label) + "\"";
    text += "\n";
  }
  if (table.partitions.empty()) text += "no partitions\n";
  return text;
}

std::uint64_t SourceSector(std::uint64_t volumeSector, std::uint16_t volumeSectorBytes, std::uint32_t sourceSectorBytes) {
  // A source sector size of 0 leaves the number unchanged, which avoids a division by zero.
  if (sourceSectorBytes == 0) return volumeSector;
  // For example, volume sector 10 of 4096 bytes in a 512-byte source gives 10*4096/512 = 80.
  // Integer division truncates, so sector 3 of 512 bytes in a 4096-byte source gives 1536/4096 =
  // 0.
  return volumeSector * volumeSectorBytes / sourceSectorBytes;
}

void WriteFoundVolumesJson(JsonWriter& json, const VOLUMESEARCH& search, std::uint32_t sourceSectorBytes) {
  json.Key("sectorSize");
  json.Number(sourceSectorBytes);
  json.Key("volumes");
  json.BeginArray();
  for (const FOUNDVOLUME& v : search.volumes) {
    json.BeginObject();
    json.Key("startSector");
    json.Number(SourceSector(v.startSector, v.bytesPerSector, sourceSectorBytes));
    json.Key("sectorCount");
    // The count is not converted: it stays in the volume's own sectors, which bytesPerSector gives
    // beside it.
    json.Number(v.sectorCount);
    json.Key("fileSystem");
    json.String(FileSystemName(v.fileSystemKind));
    json.Key("label");
    json.String(v.label);
    json.Key("inTable");
    json.Bool(v.inTable);
    json.Key("foundBy");
    json.String(VolumeFinderName(v.foundBy));
    json.Key("bytesPerSector");
    json.Number(v.bytesPerSector);
    json.Key("bootSector");
    json.Number(SourceSector(v.bootSector, v.bytesPerSector, sourceSectorBytes));
    json.EndObject();
  }
  json.EndArray();
}

std::string FoundVolumesText(const VOLUMESEARCH& search, std::uint32_t sourceSectorBytes) {
  std::string text;
  for (const FOUNDVOLUME& v : search.volumes) {
    text += "volume at sector " + std::to_string(SourceSector(v.startSector, v.bytesPerSector, sourceSectorBytes)) +
            ": " + std::to_string(v.sectorCount) + " sectors of " + std::to_string(v.bytesPerSector) + " bytes, " +
            FileSystemName(v.fileSystemKind);
    if (!v.label.empty()) text += ", label \"" + TerminalName(v.label) + "\"";
    text += v.inTable ? ", in the partition table" : ", not in the partition table";
    text += std::string(", found by ") + VolumeFinderName(v.foundBy);
    // The boot-sector position is printed only for volumes found through a backup boot sector.
    if (v.foundBy == VOLUMEFINDER::BackupBootSector) {
      text += " at sector " + std::to_string(SourceSector(v.bootSector, v.bytesPerSector, sourceSectorBytes));
    }
    text += "\n";
  }
  if (search.volumes.empty()) text += "no volumes found\n";
  return text;
}

void WarnAboutTable(const PARTITIONTABLE& table) {
  for (const std::string& problem : table.problems) std::fprintf(stderr, "Warning: %s\n", problem.c_str());
}
