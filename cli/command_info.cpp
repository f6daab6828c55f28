// retrova-cli info: what recognition finds on a source. A volume (at sector
// 0, or the one --partition or --offset names) shows its record; a disk
// shows its partitions, each with the file system at its start.
#include <cstdio>
#include <optional>

#include "cli/cli_host.h"
#include "cli/commands.h"
#include "cli/disk_output.h"
#include "cli/json_writer.h"
#include "cli/problem_json.h"
#include "cli/options.h"
#include "cli/terminal_text.h"
#include "cli/volume_choice.h"
#include "cli/volume_output.h"
#include "engine/disk/partition_table.h"
#include "engine/filesystems/volume_opening.h"
#include "engine/session/session.h"
#include "engine/session/source_open.h"
#include "engine/volume/wide_text.h"

namespace {

void Print(const std::string& source, const VOLUMEINFO& info, const std::optional<PARTITIONTABLE>& table,
           const CliHost& host, bool asJson) {
  if (asJson) {
    JsonWriter json;
    json.BeginObject();
    json.Key("source");
    json.String(source);
    WriteVolumeJson(json, info);
    if (table) WritePartitionsJson(json, session.device, *table);
    WriteProblemsJson(json, host.Problems());
    json.EndObject();
    std::printf("%s\n", json.Text().c_str());
    return;
  }
  std::printf("source: %s\n", TerminalSafe(source).c_str());
  std::printf("%s", table ? PartitionsText(session.device, *table).c_str() : VolumeText(info).c_str());
}

// The source as a volume, or, when sector 0 holds none, as a disk with its
// partition table. Returns an exit status; the table is set for a disk.
int OpenVolumeOrDisk(const CommandLine& line, const std::string& source, std::optional<PARTITIONTABLE>& table) {
  if (ChoosesVolume(line)) return OpenChosenVolume(line, source, DiskVolume::Refuse);
  if (!OpenSessionDevice(source)) return EXIT_FAILED;
  const bool recognised = (line.Has("physical") ? UseWholeSessionDevice() : RecogniseSessionVolume(0)) != 0;
  if (recognised && session.volume->Driver() != nullptr) return EXIT_DONE;
  table = ReadPartitionTable(session.device);
  if (table) {
    // A disk reads as its sectors, without a file system.
    session.volume = OpenWholeDevice(session.device);
    WarnAboutTable(*table);
    return EXIT_DONE;
  }
  if (recognised) return EXIT_DONE;
  SayNoVolume(source);
  return EXIT_FAILED;
}

}  // namespace

int RunInfo(const Arguments& args) {
  CommandLine line = ParseCommandLine(args, kVolumeChoiceOptions, {"physical", "json", "quiet"});
  if (line.words.size() != 1) throw UsageError("info takes one SOURCE");
  const std::string& source = line.words[0];
  CliHost host(line.Has("quiet"));
  session.host = &host;
  ResetEngine();
  std::optional<PARTITIONTABLE> table;
  const int status = OpenVolumeOrDisk(line, source, table);
  if (status == EXIT_DONE) Print(source, SessionVolumeInfo(), table, host, line.Has("json"));
  ResetEngine();
  return status;
}
