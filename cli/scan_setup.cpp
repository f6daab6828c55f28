/*
 * Splits a scan into three calls the scan and recover commands make in order. PrepareScan checks
 * the options, resets the engine and, for the signature modes, loads the catalogue and selects
 * types. OpenForScan opens the source as a chosen volume or as the whole disk, and ScanOpenSource
 * runs the scan with session.runFlag raised. Each step reads the mode again from the same
 * CommandLine. When PrepareScan or OpenForScan fails after its first check, it resets the engine
 * again, so no half-prepared state is carried into the next step.
 */
#include "cli/scan_setup.h"

#include <cstdio>

#include "cli/commands.h"
#include "cli/volume_choice.h"
#include "engine/session/session_catalogue.h"
#include "engine/driver/scan_driver.h"
#include "engine/session/session.h"
#include "engine/session/session_operations.h"
#include "engine/session/source_open.h"
#include "engine/volume/wide_text.h"

// The option names shared by the scanning commands; ParseCommandLine raises UsageError for any
// name outside the lists it is given.
const std::vector<std::string> kScanValueOptions = {"mode",      "types",     "file-size", "catalogue",
                                                    "save-scan", "partition", "offset"};
const std::vector<std::string> kScanFlagOptions = {"all-types", "physical", "json", "quiet"};

namespace {

enum class Mode { Deleted, Format, Advanced };

// Without --mode the mode is deleted; any other spelling, including a different case, is a usage
// error.
Mode ParseMode(const CommandLine& line) {
  std::string mode = line.Value("mode").value_or("deleted");
  if (mode == "deleted") return Mode::Deleted;
  if (mode == "format") return Mode::Format;
  if (mode == "advanced") return Mode::Advanced;
  throw UsageError("--mode takes deleted, format or advanced, not '" + mode + "'");
}

// Opens the source as the mode says: the whole disk for the signature
// search over it, else the chosen volume. Returns an exit status.
int OpenFor(Mode mode, const CommandLine& line, const std::string& source) {
  // Deleted and Format open a volume unless --physical is given; Advanced always opens the whole
  // device.
  if (mode != Mode::Advanced && !line.Has("physical")) return OpenChosenVolume(line, source, DiskVolume::TakeOnly);
  // && stops at a failed open, so the whole device is taken into use only after it opened.
  return OpenSessionDevice(RecordedSourcePath(source)) && UseWholeSessionDevice() ? EXIT_DONE : EXIT_FAILED;
}

// Splits "--file-size 10MB" into the page's text and unit; the unit defaults to KB.
void SplitFileSize(const std::string& value, std::string& number, std::string& unit) {
  // "10MB" splits at index 2 into "10" and "MB"; "10" finds no non-digit, so the unit is KB; "MB"
  // leaves the number empty and "10mb" or "10 MB" leave a unit outside the three, and each of
  // those throws.
  std::size_t digits = value.find_first_not_of("0123456789");
  number = value.substr(0, digits);
  unit = digits == std::string::npos ? "KB" : value.substr(digits);
  if (number.empty() || (unit != "KB" && unit != "MB" && unit != "GB")) {
    throw UsageError("--file-size takes N, NKB, NMB or NGB, not '" + value + "'");
  }
}

// Flattens repeated, comma-separated values and drops empty items: {"jpg,,png", "gif,"} gives jpg,
// png, gif.
std::vector<std::string> SplitList(const std::vector<std::string>& values) {
  std::vector<std::string> items;
  for (const std::string& value : values) {
    std::size_t start = 0;
    while (start <= value.size()) {
      std::size_t comma = value.find(',', start);
      std::string item = value.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
      if (!item.empty()) items.push_back(item);
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
  }
  return items;
}

// Loads the catalogue and selects the types the options name. Returns an exit
// status: done, failed (no usable catalogue) or usage (a bad choice of types or size).
int PrepareSearch(const CommandLine& line) {
  // Without --file-size the size is 1 KB.
  std::string number = "1";
  std::string unit = "KB";
  if (std::optional<std::string> size = line.Value("file-size")) SplitFileSize(*size, number, unit);
  std::vector<std::string> types = SplitList(line.All("types"));
  // Tested after splitting, so "--types ," names no type and may stand beside --all-types.
  if (!types.empty() && line.Has("all-types")) throw UsageError("--types and --all-types exclude each other");
  std::string catalogue = line.Value("catalogue").value_or("");
  std::string error;
  // A catalogue that cannot be loaded is a failure; a selection the catalogue refuses is a usage
  // error below.
  if (!LoadCatalogueForListing(catalogue, error)) {
    std::fprintf(stderr, "Error: %s\n", error.c_str());
    return EXIT_FAILED;
  }
  if (PrepareSignatureSearch(types, line.Has("all-types"), number, unit, catalogue, error)) return EXIT_DONE;
  std::fprintf(stderr, "Error: %s\n", error.c_str());
  return EXIT_USAGE;
}

}  // namespace

int PrepareScan(const CommandLine& line) {
  Mode mode = ParseMode(line);
  ChoosesVolume(line);
  // The engine is reset on every call, so the deleted mode returns with a fresh engine and no
  // catalogue work.
  ResetEngine();
  if (mode == Mode::Deleted) return EXIT_DONE;
  int prepared = PrepareSearch(line);
  // Resets again so a half-made selection does not stay behind.
  if (prepared != EXIT_DONE) ResetEngine();
  return prepared;
}

int OpenForScan(const CommandLine& line, const std::string& source) {
  const int opened = OpenFor(ParseMode(line), line, source);
  if (opened != EXIT_DONE) ResetEngine();
  return opened;
}

int ScanOpenSource(const CommandLine& line) {
  Mode mode = ParseMode(line);
  // runFlag is 1 only for the time of the scan and is lowered again whatever the scan returns.
  session.runFlag.store(1);
  int completed = ScanVolume(mode == Mode::Deleted ? SCAN_FILE_SYSTEM : SCAN_WITH_SIGNATURES);
  session.runFlag.store(0);
  // Only a scan that did not complete and was interrupted gives EXIT_STOPPED; one that did not
  // complete without an interrupt still counts as done.
  return completed || !WasInterrupted() ? EXIT_DONE : EXIT_STOPPED;
}
