// retrova-cli recover: scan a source (or load a scan-information file and
// reopen its source), check the items to save and save them into a new save
// folder inside the destination, exactly as Save Selected Files does.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <optional>

#include "cli/cli_host.h"
#include "cli/commands.h"
#include "cli/json_writer.h"
#include "cli/problem_json.h"
#include "frontend/problem_text.h"
#include "frontend/save_text.h"
#include "cli/output_checks.h"
#include "cli/scan_setup.h"
#include "cli/selection.h"
#include "cli/terminal_text.h"
#include "cli/tree_output.h"
#include "cli/volume_choice.h"
#include "cli/volume_output.h"
#include "engine/scan/extraction.h"
#include "engine/scaninfo/scan_info_file.h"
#include "engine/session/session_scan_info.h"
#include "engine/session/session.h"
#include "engine/session/session_operations.h"
#include "engine/volume/item_tree.h"
#include "engine/session/source_open.h"
#include "engine/volume/wide_text.h"
#include "platform/destination.h"

namespace {

bool IsScanInfoFile(const std::string& path) {
  if (path.size() < 4) return false;
  std::string extension = path.substr(path.size() - 4);
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension == ".qvs";
}

// Loads the tree of a scan-information file and reopens the source it names.
int LoadAndReopen(const std::string& file) {
  ResetEngine();
  std::string failure;
  if (!LoadScanInfo(file, &failure)) {
    std::fprintf(stderr, "Error: %s\n%s\n", frontend::kScanInfoInvalidText, failure.c_str());
    return EXIT_FAILED;
  }
  // Why the source cannot be used (missing, unreadable, replaced) was told
  // as it was opened again.
  if (!session.device.IsOpen()) return EXIT_FAILED;
  return EXIT_DONE;
}

void WarnAboutSpace(const std::string& folder) {
  std::uint64_t needed = CountChecked(session.itemRoot).fileBytes;
  std::optional<std::uint64_t> free = platform::FreeBytes(folder);
  if (free && *free < needed) {
    std::fprintf(stderr, "Warning: %s has %llu bytes free, the selection needs %llu\n", folder.c_str(),
                 static_cast<unsigned long long>(*free), static_cast<unsigned long long>(needed));
  }
}

void PrintResult(const CommandLine& line, const std::string& source, const CliHost& host) {
  const SAVEREPORT& report = session.saveReport;
  if (const std::string renamed = frontend::DescribeRenamed(report); !renamed.empty()) {
    std::fprintf(stderr, "Warning: %s\n", TerminalSafe(renamed, true).c_str());
  }
  if (!line.Has("json")) {
    std::printf("saveFolder: %s\nwritten: %llu files, %llu bytes\n", report.saveFolder.c_str(),
                static_cast<unsigned long long>(report.filesWritten),
                static_cast<unsigned long long>(report.bytesWritten));
    if (report.unreadBytes != 0) {
      const auto files = std::count_if(report.gaps.begin(), report.gaps.end(),
                                       [](const SAVEDWITHGAPS& gap) { return gap.unreadBytes != 0; });
      std::printf("unread: %lld files, %llu bytes written as zeros\n", static_cast<long long>(files),
                  static_cast<unsigned long long>(report.unreadBytes));
    }
    return;
  }
  JsonWriter json;
  json.BeginObject();
  json.Key("source");
  json.String(source);
  WriteVolumeJson(json, SessionVolumeInfo());
  // A file saved with gaps counts what the save could not read; others what
  // the source is known to lack.
  WriteTreeJson(json, session.itemRoot, [](const NODE& node) {
    const std::uint64_t saved = session.saveReport.UnreadBytesOf(&node);
    return saved != 0 ? saved : KnownUnreadBytes(node);
  }, true);
  json.Key("saveFolder");
  json.String(session.saveReport.saveFolder);
  json.Key("written");
  json.BeginObject();
  json.Key("files");
  json.Number(session.saveReport.filesWritten);
  json.Key("bytes");
  json.Number(session.saveReport.bytesWritten);
  json.EndObject();
  json.Key("renamed");
  json.BeginArray();
  for (const SAVEDRENAMED& renamed : session.saveReport.renamed) {
    json.BeginObject();
    json.Key("path");
    json.String(renamed.path);
    json.Key("name");
    json.String(renamed.name);
    json.EndObject();
  }
  json.EndArray();
  WriteProblemsJson(json, host.Problems());
  json.EndObject();
  std::printf("%s\n", json.Text().c_str());
}

}  // namespace

int RunRecover(const Arguments& args) {
  std::vector<std::string> valueOptions = kScanValueOptions;
  valueOptions.insert(valueOptions.end(), {"to", "select"});
  CommandLine line = ParseCommandLine(args, valueOptions, kScanFlagOptions);
  if (line.words.size() != 1) throw UsageError("recover takes one SOURCE or FILE.qvs");
  std::optional<std::string> destination = line.Value("to");
  if (!destination) throw UsageError("recover needs --to DIR");
  if (destination->empty()) throw UsageError("--to takes a folder, not ''");
  if (line.Value("save-scan")) throw UsageError("recover saves no scan; save one with scan --save-scan FILE.qvs first");
  CheckGlobs(line.All("select"));
  CliHost host(line.Has("quiet"));
  session.host = &host;
  const std::string& input = line.words[0];
  bool fromScanInfo = IsScanInfoFile(input);
  if (fromScanInfo && ChoosesVolume(line)) throw UsageError("a scan-information file reopens the volume it records");
  // Bad values and unusable destinations end the command before anything is
  // opened or created; a source can be checked against the destination only
  // once a scan-information file has named it.
  int status = PrepareScan(line);
  if (status != EXIT_DONE) return status;
  if (!IsUsableFolder(*destination)) {
    ResetEngine();
    return EXIT_FAILED;
  }
  // The destination is checked against the source as it was opened, once,
  // before a byte of it is scanned or saved.
  status = fromScanInfo ? LoadAndReopen(input) : OpenForScan(line, input);
  if (status == EXIT_USAGE) return status;
  if (status == EXIT_FAILED || !DestinationIsSafe(*destination)) {
    ResetEngine();
    return EXIT_FAILED;
  }
  if (!fromScanInfo) status = ScanOpenSource(line);
  host.FinishProgress();
  std::string source = fromScanInfo ? NameToPath(session.sourceName) : input;
  if (!MakeSaveFolder(*destination)) {
    ResetEngine();
    return EXIT_FAILED;
  }
  MarkSelection(session.itemRoot, line.All("select"));
  WarnAboutSpace(*destination);
  session.destinationRoot = *destination;
  session.runFlag.store(1);
  int completed = SaveRecoveredItems();
  session.runFlag.store(0);
  host.FinishProgress();
  PrintResult(line, source, host);
  ResetEngine();
  if (session.saveReport.failed) return EXIT_FAILED;
  if (!completed || status == EXIT_STOPPED) return EXIT_STOPPED;
  return EXIT_DONE;
}
