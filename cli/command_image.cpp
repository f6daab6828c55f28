#include <cstdio>

#include "cli/cli_host.h"
#include "cli/commands.h"
#include "cli/options.h"
#include "cli/output_checks.h"
#include "engine/carving/drive_image.h"
#include "engine/session/session.h"
#include "engine/session/source_open.h"
#include "engine/volume/wide_text.h"

int RunImage(const Arguments& args) {
  CommandLine line = ParseCommandLine(args, {}, {"physical", "quiet"});
  if (line.words.size() != 2) throw UsageError("image takes SOURCE and OUT.qvi");
  const std::string& source = line.words[0];
  const std::string& destination = line.words[1];
  if (!DestinationIsSafe(destination, source) || !IsNewFilePath(destination)) return EXIT_FAILED;
  CliHost host(line.Has("quiet"));
  session.host = &host;
  ResetEngine();
  int kind = line.Has("physical") ? SOURCE_PHYSICAL_DRIVE : SOURCE_IMAGE_FILE;
  if (!OpenSource(0, kind, Utf8ToUtf16(source))) {
    if (session.device.IsOpen()) std::fprintf(stderr, "Error: %s holds no FAT16, FAT32, NTFS or exFAT volume\n", source.c_str());
    ResetEngine();
    return EXIT_FAILED;
  }
  session.runFlag.store(1);
  IMAGERESULT result;
  int completed = CreateDriveImage(destination, &result);
  session.runFlag.store(0);
  host.FinishProgress();
  ResetEngine();
  if (completed) {
    if (!line.Has("quiet")) {
      std::fprintf(stderr, "Completed Create Image: %llu sectors written to %s\n",
                   static_cast<unsigned long long>(result.sectorsWritten), destination.c_str());
    }
    return EXIT_DONE;
  }
  if (result.error != 0) return EXIT_FAILED;
  std::fprintf(stderr, "Aborted Create Image: %s was removed\n", destination.c_str());
  return EXIT_STOPPED;
}
