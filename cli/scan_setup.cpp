#include "cli/scan_setup.h"

#include <cstdio>
#include <filesystem>

#include "cli/commands.h"
#include "engine/scan/scan_driver.h"
#include "engine/volume/engine_state.h"
#include "engine/volume/sector_source.h"
#include "engine/volume/wide_text.h"

const std::vector<std::string> kScanValueOptions = {"mode", "types", "file-size", "catalogue", "save-scan"};
const std::vector<std::string> kScanFlagOptions = {"all-types", "physical", "json", "quiet"};

namespace {

enum class Mode { Deleted, Format, Advanced };

Mode ParseMode(const CommandLine& line) {
  std::string mode = line.Value("mode").value_or("deleted");
  if (mode == "deleted") return Mode::Deleted;
  if (mode == "format") return Mode::Format;
  if (mode == "advanced") return Mode::Advanced;
  throw UsageError("--mode takes deleted, format or advanced, not '" + mode + "'");
}

bool OpenFor(Mode mode, const CommandLine& line, const std::string& source) {
  bool physical = mode == Mode::Advanced || line.Has("physical");
  int kind = physical ? SOURCE_PHYSICAL_DRIVE : SOURCE_IMAGE_FILE;
  // The absolute path is what a saved scan records, so it reopens from any folder.
  std::string path = std::filesystem::absolute(source).lexically_normal().string();
  if (OpenSource(0, kind, Utf8ToUtf16(path))) return true;
  if (engine.hSource != nullptr) std::fprintf(stderr, "Error: %s holds no FAT16, FAT32 or NTFS volume\n", source.c_str());
  return false;
}

}  // namespace

int OpenAndScan(const CommandLine& line, const std::string& source) {
  Mode mode = ParseMode(line);
  ResetEngine();
  if (!OpenFor(mode, line, source)) {
    ResetEngine();
    return EXIT_FAILED;
  }
  if (mode != Mode::Deleted) {
    std::fprintf(stderr, "Error: the signature search is not available in this build\n");
    return EXIT_FAILED;
  }
  engine.runFlag.store(1);
  int completed = ScanVolume(mode == Mode::Deleted ? SCAN_FILE_SYSTEM : SCAN_WITH_SIGNATURES);
  engine.runFlag.store(0);
  return completed || !WasInterrupted() ? EXIT_DONE : EXIT_STOPPED;
}
