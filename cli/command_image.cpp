#include <cstdio>

#include "cli/cli_host.h"
#include "cli/commands.h"
#include "cli/options.h"
#include "cli/output_checks.h"
#include "cli/volume_choice.h"
#include "engine/carving/drive_image.h"
#include "engine/session/session.h"
#include "engine/session/source_open.h"
#include "engine/volume/wide_text.h"

int RunImage(const Arguments& args) {
  CommandLine line = ParseCommandLine(args, kVolumeChoiceOptions, {"physical", "quiet"});
  if (line.words.size() != 2) throw UsageError("image takes SOURCE and OUT.qvi");
  const std::string& source = line.words[0];
  const std::string& destination = line.words[1];
  if (!DestinationIsSafe(destination, source) || !IsNewFilePath(destination)) return EXIT_FAILED;
  CliHost host(line.Has("quiet"));
  session.host = &host;
  ResetEngine();
  const int opened = line.Has("physical") ? (OpenSource(0, SOURCE_PHYSICAL_DRIVE, Utf8ToUtf16(source)) ? EXIT_DONE : EXIT_FAILED)
                                            : OpenChosenVolume(line, source, DiskVolume::Refuse);
  if (opened != EXIT_DONE) {
    ResetEngine();
    return opened;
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
