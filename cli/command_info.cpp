#include <cstdio>

#include "cli/cli_host.h"
#include "cli/commands.h"
#include "cli/json_writer.h"
#include "cli/options.h"
#include "cli/volume_output.h"
#include "engine/session/session.h"
#include "engine/session/source_open.h"
#include "engine/volume/wide_text.h"

int RunInfo(const Arguments& args) {
  CommandLine line = ParseCommandLine(args, {}, {"physical", "json", "quiet"});
  if (line.words.size() != 1) throw UsageError("info takes one SOURCE");
  CliHost host(line.Has("quiet"));
  session.host = &host;
  ResetEngine();
  int kind = line.Has("physical") ? SOURCE_PHYSICAL_DRIVE : SOURCE_IMAGE_FILE;
  std::u16string source = Utf8ToUtf16(line.words[0]);
  if (!OpenSource(0, kind, source)) {
    bool opened = session.device.IsOpen();
    ResetEngine();
    if (opened) std::fprintf(stderr, "Error: %s holds no FAT16, FAT32, NTFS or exFAT volume\n", line.words[0].c_str());
    return EXIT_FAILED;
  }
  if (line.Has("json")) {
    JsonWriter json;
    json.BeginObject();
    json.Key("source");
    json.String(line.words[0]);
    WriteVolumeJson(json, SessionVolumeInfo());
    json.EndObject();
    std::printf("%s\n", json.Text().c_str());
  } else {
    std::printf("source: %s\n%s", line.words[0].c_str(), VolumeText(SessionVolumeInfo()).c_str());
  }
  ResetEngine();
  return EXIT_DONE;
}
