/*
 * Implements the list command. It loads a scan-information file and prints the source path, volume
 * record and item tree as JSON or text, and it also reports the problems the host collected when
 * JSON is requested. A file that does not load prints the invalid-file text followed by the
 * loader's reason, and the command fails.
 */
#include <cstdio>

#include "cli/cli_host.h"
#include "cli/commands.h"
#include "cli/json_writer.h"
#include "cli/options.h"
#include "cli/problem_json.h"
#include "frontend/problem_text.h"
#include "cli/terminal_text.h"
#include "cli/tree_output.h"
#include "cli/volume_output.h"
#include "engine/scaninfo/scan_info_file.h"
#include "engine/session/session_scan_info.h"
#include "engine/session/session.h"
#include "engine/session/source_open.h"
#include "engine/volume/wide_text.h"

int RunList(const Arguments& args) {
  CommandLine line = ParseCommandLine(args, {}, {"json", "quiet"});
  if (line.words.size() != 1) throw UsageError("list takes one FILE.qvs");
  CliHost host(line.Has("quiet"));
  session.host = &host;
  ResetEngine();
  std::string failure;
  if (!LoadScanInfo(line.words[0], &failure)) {
    std::fprintf(stderr, "Error: %s\n%s\n", frontend::kScanInfoInvalidText, failure.c_str());
    return EXIT_FAILED;
  }
  std::string source = NameToPath(session.sourceName);
  // The tree is shown all the same; the host has said why the source did not open.
  const bool sourceOpened = session.device.IsOpen();
  if (line.Has("json")) {
    JsonWriter json;
    json.BeginObject();
    json.Key("source");
    json.String(source);
    WriteVolumeJson(json, SessionVolumeInfo());
    WriteTreeJson(json, session.itemRoot);
    WriteProblemsJson(json, host.Problems());
    json.EndObject();
    std::printf("%s\n", json.Text().c_str());
  } else {
    std::printf("source: %s\n%s", TerminalSafe(source).c_str(), TreeText(session.itemRoot).c_str());
  }
  ResetEngine();
  return sourceOpened ? EXIT_DONE : EXIT_FAILED;
}
