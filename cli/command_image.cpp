/*
 * Implements the image command. It parses SOURCE and OUT.qvi with --retries, --physical, --resume,
 * --sparse-ok and --quiet, and opens the source either as the whole device or as a chosen volume.
 * It then refuses a destination that fails the safety check, already exists without --resume, or
 * lacks room. After those checks it holds the session run flag at 1 around CreateDriveImage,
 * resets the engine and maps the outcome to an exit status. Every path after the engine is first
 * reset resets it again before returning.
 */
#include <cstdio>

#include "cli/cli_host.h"
#include "cli/commands.h"
#include "cli/options.h"
#include "cli/output_checks.h"
#include "cli/volume_choice.h"
#include "engine/session/drive_image.h"
#include "engine/imaging/image_space.h"
#include "engine/session/session.h"
#include "engine/session/source_open.h"
#include "engine/volume/wide_text.h"

namespace {

// An absent --retries means zero retry passes, so "3" gives 3, while "", "-1" and "1e3" all throw
// UsageError.
int ParseRetries(const std::optional<std::string>& text) {
  if (!text) return 0;
  // Allowing at most six digits keeps the largest accepted value, 999999, inside int range, so
  // std::stoi below cannot throw.
  if (text->empty() || text->size() > 6 || text->find_first_not_of("0123456789") != std::string::npos) {
    throw UsageError("--retries takes a whole number of passes, not '" + *text + "'");
  }
  return std::stoi(*text);
}

// Whether the image fits at destination, or the person said it may be made
// sparse; otherwise says why not.
bool RoomForImage(const std::string& destination, std::uint64_t imageBytes, bool resume, bool sparseAllowed) {
  IMAGESPACE space = CheckImageSpace(destination, imageBytes, resume);
  // When space is short but the file system can hold sparse files (Askable), --sparse-ok lets
  // imaging go ahead; without it, the second message suggests that option.
  if (space.Enough() || (sparseAllowed && space.Askable())) return true;
  std::fprintf(stderr, "Error: %s: %s", destination.c_str(), DescribeImageSpace(space).c_str());
  if (space.Askable()) {
    std::fprintf(stderr,
                 ". Its file system keeps sparse files, so the image of a drive with empty or unreadable areas "
                 "may still fit: add --sparse-ok to image it anyway");
  }
  std::fputc('\n', stderr);
  return false;
}

// A run that did not complete and has a nonzero error prints no headline here. Whenever the result
// names a map file, the rescue summary is printed for completed and aborted runs alike.
void PrintOutcome(int completed, const IMAGERESULT& result, const std::string& destination) {
  if (completed) {
    std::fprintf(stderr, "Completed Create Image: %llu sectors written to %s\n",
                 static_cast<unsigned long long>(result.sectorsWritten), destination.c_str());
  } else if (result.error == 0) {
    std::fprintf(stderr, "Aborted Create Image: %s is kept with its map %s; go on with --resume\n",
                 destination.c_str(), result.mapPath.c_str());
  }
  if (result.mapPath.empty()) return;
  std::fprintf(stderr, "Rescued %s (%llu bytes); %llu bytes in %llu areas could not be read; map: %s\n",
               DescribeBytes(result.rescuedBytes).c_str(), static_cast<unsigned long long>(result.rescuedBytes),
               static_cast<unsigned long long>(result.unreadableBytes),
               static_cast<unsigned long long>(result.unreadableAreas), result.mapPath.c_str());
}

}  // namespace

int RunImage(const Arguments& args) {
  std::vector<std::string> valueOptions = kVolumeChoiceOptions;
  valueOptions.push_back("retries");
  CommandLine line = ParseCommandLine(args, valueOptions, {"physical", "quiet", "resume", "sparse-ok"});
  if (line.words.size() != 2) throw UsageError("image takes SOURCE and OUT.qvi");
  const std::string& source = line.words[0];
  const std::string& destination = line.words[1];
  IMAGINGCHOICE choice;
  choice.resume = line.Has("resume");
  choice.retries = ParseRetries(line.Value("retries"));
  CliHost host(line.Has("quiet"));
  session.host = &host;
  ResetEngine();
  // --physical opens the recorded path of SOURCE and uses the whole device; otherwise --partition
  // or --offset choose a volume, and DiskVolume::Refuse is passed for a whole disk.
  const int opened = line.Has("physical") ? (OpenSessionDevice(RecordedSourcePath(source)) && UseWholeSessionDevice() ? EXIT_DONE : EXIT_FAILED)
                                            : OpenChosenVolume(line, source, DiskVolume::Refuse);
  if (opened != EXIT_DONE) {
    ResetEngine();
    return opened;
  }
  // Going on with an earlier image writes into a file that is there already.
  if (!DestinationIsSafe(destination) || (!choice.resume && !IsNewFilePath(destination))) {
    ResetEngine();
    return EXIT_FAILED;
  }
  const VOLUMEGEOMETRY& geometry = session.volume->Geometry();
  // For example, if ImageSectorCount gives 1,000,000 sectors of 512 bytes, the room check asks for
  // 512,000,000 bytes.
  std::uint64_t imageBytes = ImageSectorCount(geometry.totalSectors) * geometry.bytesPerSector;
  if (!RoomForImage(destination, imageBytes, choice.resume, line.Has("sparse-ok"))) {
    ResetEngine();
    return EXIT_FAILED;
  }
  // The flag is set before imaging starts and cleared as soon as it returns, before progress is
  // finished and the engine reset.
  session.runFlag.store(1);
  IMAGERESULT result;
  int completed = CreateDriveImage(destination, &result, choice);
  session.runFlag.store(0);
  host.FinishProgress();
  ResetEngine();
  if (!line.Has("quiet")) PrintOutcome(completed, result, destination);
  if (completed) return EXIT_DONE;
  // An incomplete run with error 0 exits as stopped (130), which matches the "go on with --resume"
  // message; a nonzero error exits as failed.
  return result.error != 0 ? EXIT_FAILED : EXIT_STOPPED;
}
