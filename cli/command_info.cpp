#include <cstdio>
#include <memory>
#include <optional>

#include "cli/cli_host.h"
#include "cli/commands.h"
#include "cli/disk_output.h"
#include "cli/json_writer.h"
#include "cli/options.h"
#include "cli/volume_output.h"
#include "engine/disk/partition_table.h"
#include "engine/volume/engine_state.h"
#include "engine/volume/sector_source.h"
#include "engine/volume/wide_text.h"

namespace {

// A source that is not a volume may be a disk: its partition table, read
// through a device of its own.
struct DiskView {
  std::unique_ptr<platform::SourceDevice> device;
  std::optional<PARTITIONTABLE> table;
};

DiskView ReadDisk(const std::string& source) {
  DiskView disk;
  disk.device = platform::OpenSourceDevice(source).device;
  if (disk.device != nullptr) disk.table = ReadPartitionTable(*disk.device);
  return disk;
}

// What a whole disk reads as: its sectors, and no file system.
VOLUMEINFO DiskVolumeInfo(const DiskView& disk) {
  VOLUMEINFO info{};
  info.bytesPerSector = static_cast<std::uint16_t>(disk.table->sectorSize);
  info.totalSectors = disk.device->SizeInBytes() / disk.table->sectorSize;
  return info;
}

void Print(const std::string& source, const VOLUMEINFO& info, DiskView& disk, bool asJson) {
  if (asJson) {
    JsonWriter json;
    json.BeginObject();
    json.Key("source");
    json.String(source);
    WriteVolumeJson(json, info);
    if (disk.table) WritePartitionsJson(json, *disk.device, *disk.table);
    json.EndObject();
    std::printf("%s\n", json.Text().c_str());
    return;
  }
  std::printf("source: %s\n", source.c_str());
  if (disk.table) {
    std::printf("%s", PartitionsText(*disk.device, *disk.table).c_str());
  } else {
    std::printf("%s", VolumeText(info).c_str());
  }
}

}  // namespace

int RunInfo(const Arguments& args) {
  CommandLine line = ParseCommandLine(args, {}, {"physical", "json", "quiet"});
  if (line.words.size() != 1) throw UsageError("info takes one SOURCE");
  const std::string& source = line.words[0];
  CliHost host(line.Has("quiet"));
  engine.host = &host;
  ResetEngine();
  int kind = line.Has("physical") ? SOURCE_PHYSICAL_DRIVE : SOURCE_IMAGE_FILE;
  bool recognised = OpenSource(0, kind, Utf8ToUtf16(source)) != 0;
  bool opened = engine.hSource != nullptr;
  VOLUMEINFO info = engine.volumeInfo;
  ResetEngine();
  if (!opened) return EXIT_FAILED;
  DiskView disk;
  if (!recognised || info.fileSystemKind == FS_NONE) disk = ReadDisk(source);
  if (!recognised && !disk.table) {
    std::fprintf(stderr, "Error: %s holds no FAT16, FAT32 or NTFS volume\n", source.c_str());
    return EXIT_FAILED;
  }
  if (disk.table) WarnAboutTable(*disk.table);
  if (!recognised) info = DiskVolumeInfo(disk);
  Print(source, info, disk, line.Has("json"));
  return EXIT_DONE;
}
