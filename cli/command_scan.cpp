#include <cstdio>
#include <optional>

#include "cli/cli_host.h"
#include "cli/commands.h"
#include "cli/json_writer.h"
#include "cli/output_checks.h"
#include "cli/problem_json.h"
#include "cli/scan_setup.h"
#include "cli/tree_output.h"
#include "cli/volume_output.h"
#include "engine/session/session_scan_info.h"
#include "engine/session/session.h"
#include "engine/session/source_open.h"

int RunScan(const Arguments& args) {
  CommandLine line = ParseCommandLine(args, kScanValueOptions, kScanFlagOptions);
  if (line.words.size() != 1) throw UsageError("scan takes one SOURCE");
  CliHost host(line.Has("quiet"));
  session.host = &host;
  std::optional<std::string> saveTo = line.Value("save-scan");
  if (saveTo && saveTo->empty()) throw UsageError("--save-scan takes the name of a new FILE.qvs, not ''");
  int status = PrepareScan(line);
  if (status != EXIT_DONE) return status;
  status = OpenForScan(line, line.words[0]);
  if (status != EXIT_DONE) return status;
  // Checked against the source as it was opened, before a byte of it is
  // scanned: first that it is not the source, then that it is a new file.
  if (saveTo && (!DestinationIsSafe(*saveTo) || !IsNewFilePath(*saveTo))) {
    ResetEngine();
    return EXIT_FAILED;
  }
  status = ScanOpenSource(line);
  host.FinishProgress();
  if (status == EXIT_FAILED || status == EXIT_USAGE) return status;
  // A stopped scan is saved too: what it found is worth keeping. A file that
  // appeared at that name during the scan is not written over either.
  if (saveTo) {
    std::string failure;
    if (!IsNewFilePath(*saveTo)) {
      status = EXIT_FAILED;
    } else if (!SaveScanInfo(*saveTo, &failure)) {
      std::fprintf(stderr, "Error: %s\n", failure.c_str());
      status = EXIT_FAILED;
    }
  }
  if (line.Has("json")) {
    JsonWriter json;
    json.BeginObject();
    json.Key("source");
    json.String(line.words[0]);
    WriteVolumeJson(json, SessionVolumeInfo());
    WriteTreeJson(json, session.itemRoot);
    WriteProblemsJson(json, host.Problems());
    json.EndObject();
    std::printf("%s\n", json.Text().c_str());
  } else {
    std::printf("%s", TreeText(session.itemRoot).c_str());
  }
  ResetEngine();
  return status;
}
