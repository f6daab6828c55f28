// retrova-cli volumes: the search for lost volumes over a whole source.
#include <cstdio>

#include "cli/cli_host.h"
#include "cli/commands.h"
#include "cli/disk_output.h"
#include "cli/options.h"
#include "cli/terminal_text.h"
#include "engine/disk/partition_table.h"
#include "engine/session/session.h"
#include "platform/system_error.h"

int RunVolumes(const Arguments& args) {
  CommandLine line = ParseCommandLine(args, {}, {"json", "quiet"});
  if (line.words.size() != 1) throw UsageError("volumes takes one SOURCE");
  const std::string& source = line.words[0];
  // The source is opened straight through the platform layer rather than through the session; on
  // failure the system error text is printed with the source name.
  platform::OpenResult opened = platform::OpenSourceDevice(source);
  if (opened.device == nullptr) {
    std::fprintf(stderr, "Error: Cannot open %s: %s\n", TerminalSafe(source).c_str(),
                 platform::SystemErrorText(opened.error).c_str());
    return EXIT_FAILED;
  }
  CliHost host(line.Has("quiet"));
  // Ownership of the opened device moves into the shared pointer that the view holds for the read
  // and search below.
  const SourceView device(std::shared_ptr<platform::SourceDevice>(std::move(opened.device)));
  // A missing or unreadable table leaves the optional empty, and the search still runs over the
  // whole source.
  std::optional<PARTITIONTABLE> table = ReadPartitionTable(device);
  if (table) WarnAboutTable(*table);
  // The run flag is set before the operation is built on it and cleared once the search returns.
  session.runFlag.store(1);
  OPERATION operation(session.runFlag, host);
  VOLUMESEARCH search = SearchVolumes(device, table, operation);
  session.runFlag.store(0);
  host.FinishProgress();
  if (search.unreadableBytes != 0) {
    std::fprintf(stderr, "Warning: %llu sectors could not be read and were passed over\n",
                 static_cast<unsigned long long>(search.unreadableBytes / 512));
  }
  if (search.droppedCandidates != 0) {
    std::fprintf(stderr, "Warning: %llu further boot sectors were found and not examined\n",
                 static_cast<unsigned long long>(search.droppedCandidates));
  }
  if (line.Has("json")) {
    JsonWriter json;
    json.BeginObject();
    json.Key("source");
    json.String(source);
    WriteFoundVolumesJson(json, search, device.SectorSize());
    json.EndObject();
    std::printf("%s\n", json.Text().c_str());
  } else {
    std::printf("source: %s\n%s", TerminalSafe(source).c_str(), FoundVolumesText(search, device.SectorSize()).c_str());
  }
  // Volumes found before an interrupted search are still printed above; only the exit status (130)
  // and this stderr line mark it as stopped.
  if (search.completed) return EXIT_DONE;
  std::fprintf(stderr, "Stopped: the search did not reach the end of %s\n", TerminalSafe(source).c_str());
  return EXIT_STOPPED;
}
