// Design note. The map must never claim more than the image holds: a block is
// marked finished only after its bytes were written, and each map written is a
// copy taken before the image was flushed to its device (MapWriter), so even a
// machine that stops dead leaves a map whose finished blocks are in the image. Everything the map
// does not call finished is zeros in an image this rescue made (a hole where
// the file system keeps them), or bytes that will be read again on resuming.
#include "engine/imaging/rescue_image.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <optional>

#include "engine/imaging/map_file.h"
#include "engine/imaging/map_writer.h"
#include "engine/imaging/rescue_passes.h"
#include "engine/imaging/same_source.h"
#include "platform/destination.h"
#include "platform/image_file.h"
#include "platform/system_error.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kReportInterval = std::chrono::milliseconds(250);

void Fail(RESCUEOUTCOME& outcome, const std::string& what, const std::string& path, int error) {
  outcome.end = RESCUEOUTCOME::End::Failed;
  outcome.error = error;
  outcome.errorText = what + " " + path + ": " + platform::SystemErrorText(error);
}

void Refuse(RESCUEOUTCOME& outcome, const std::string& text) {
  outcome.end = RESCUEOUTCOME::End::Failed;
  outcome.error = EINVAL;
  outcome.errorText = text;
}

// A new image of the request's length and its first map; nothing is left
// behind when either cannot be made.
std::optional<RescueMap> StartNew(const RESCUEREQUEST& request, platform::ImageFile& image, RESCUEOUTCOME& outcome) {
  const std::string mapPath = MapPathFor(request.imagePath);
  if (int error = image.Create(request.imagePath); error != 0) {
    Fail(outcome, "Cannot create", request.imagePath, error);
    return std::nullopt;
  }
  RescueMap map(request.sourceBytes);
  int error = WriteNewRescueMap(map, mapPath, MapComments(map));
  if (error != 0) {
    Fail(outcome, "Cannot create", mapPath, error);
  } else if ((error = image.ExtendTo(request.imageBytes)) != 0) {
    Fail(outcome, "Cannot write", request.imagePath, error);
    platform::RemoveFile(mapPath);
  }
  if (error != 0) {
    image.Close();
    platform::RemoveFile(request.imagePath);
    return std::nullopt;
  }
  outcome.madeImage = true;
  return map;
}

// An image shorter than its map says (cut short, or replaced by a shorter
// file) lacks what the map calls finished past its end: those bytes are
// read again, by copying once more from the first of them.
void ForgetWhatTheImageLacks(RescueMap& map, std::uint64_t imageLength, std::uint32_t sectorSize) {
  const std::uint64_t from = imageLength - imageLength % sectorSize;
  std::optional<BYTEEXTENT> lacking = map.NextWith(BlockStatus::Finished, from);
  if (!lacking) return;
  for (; lacking; lacking = map.NextWith(BlockStatus::Finished, lacking->End())) {
    map.Mark(*lacking, BlockStatus::NonTried);
  }
  const bool copyingForward = map.phase == RescuePhase::Copying && map.pass == 1;
  map.position = copyingForward ? std::min(map.position, from) : from;
  map.phase = RescuePhase::Copying;
  map.pass = 1;
}

// The earlier image and its map, when they belong to this source.
std::optional<RescueMap> Reopen(platform::SourceDevice& source, const RESCUEREQUEST& request,
                                platform::ImageFile& image, RESCUEOUTCOME& outcome) {
  const std::string mapPath = MapPathFor(request.imagePath);
  if (int error = image.Reopen(request.imagePath); error != 0) {
    Fail(outcome, "Cannot open", request.imagePath, error);
    return std::nullopt;
  }
  MAPLOAD loaded = LoadRescueMap(mapPath);
  if (loaded.error != 0) {
    Fail(outcome, "Cannot read", mapPath, loaded.error);
    return std::nullopt;
  }
  if (!loaded.map) {
    Refuse(outcome, mapPath + " is not a valid map: " + loaded.problem);
    return std::nullopt;
  }
  if (loaded.map->Size() != request.sourceBytes) {
    Refuse(outcome, mapPath + " describes " + std::to_string(loaded.map->Size()) + " bytes, but the source holds " +
                        std::to_string(request.sourceBytes) + ": it is not a map of this source");
    return std::nullopt;
  }
  const std::uint64_t imageLength = image.Length();
  if (imageLength > request.imageBytes) {
    Refuse(outcome, request.imagePath + " is longer than an image of this source");
    return std::nullopt;
  }
  if (std::optional<std::string> other = CheckSameSource(source, request.imagePath, imageLength, mapPath, *loaded.map)) {
    Refuse(outcome, *other);
    return std::nullopt;
  }
  ForgetWhatTheImageLacks(*loaded.map, imageLength, source.SectorSize() != 0 ? source.SectorSize() : 512);
  if (int error = image.ExtendTo(request.imageBytes); error != 0) {
    Fail(outcome, "Cannot write", request.imagePath, error);
    return std::nullopt;
  }
  return std::move(loaded.map);
}

// Reports and writes the map as the passes go: progress a few times a
// second, the map every few seconds and whenever a pass begins (or as soon
// after as the write before it has ended).
class TimedSteering final : public RescueSteering {
 public:
  TimedSteering(const RESCUEREQUEST& request, const RESCUEHOOKS& hooks, RescueMap& map, platform::ImageFile& image,
                const RescueReader& reader)
      : request_(request),
        hooks_(hooks),
        map_(map),
        reader_(reader),
        writer_(image, MapPathFor(request.imagePath)),
        start_(Clock::now()),
        lastReport_(start_),
        lastSave_(start_) {}

  bool GoOn() override {
    if (hooks_.goOn && !hooks_.goOn()) return false;
    Clock::time_point now = Clock::now();
    bool newPass = map_.phase != phase_ || map_.pass != pass_;
    phase_ = map_.phase;
    pass_ = map_.pass;
    if (newPass || now - lastReport_ >= kReportInterval) Report();
    saveOwed_ = saveOwed_ || newPass || std::chrono::duration<double>(now - lastSave_).count() >= request_.mapSeconds;
    if (writer_.Busy()) return true;
    writer_.Wait();
    if (writer_.ImageError() != 0 || writer_.MapError() != 0) return false;
    if (saveOwed_) {
      saveOwed_ = false;
      lastSave_ = now;
      writer_.Start(map_);
    }
    return true;
  }

  RESCUEPROGRESS Report() {
    lastReport_ = Clock::now();
    RESCUEPROGRESS progress = ProgressOf(map_, request_.retries);
    progress.readErrors = reader_.ReadErrors();
    rates_.Sample(std::chrono::duration<double>(lastReport_ - start_).count(), progress);
    if (hooks_.report) hooks_.report(progress);
    return progress;
  }

  // Waits for the map write under way; its errors then stand.
  void Wait() { writer_.Wait(); }
  int ImageError() const { return writer_.ImageError(); }
  int MapError() const { return writer_.MapError(); }

 private:
  const RESCUEREQUEST& request_;
  const RESCUEHOOKS& hooks_;
  RescueMap& map_;
  const RescueReader& reader_;
  MapWriter writer_;
  Clock::time_point start_, lastReport_, lastSave_;
  RescuePhase phase_ = RescuePhase::Finished;
  int pass_ = 0;
  bool saveOwed_ = false;
  RescueRates rates_;
};

// Runs the passes and ends the rescue: the image flushed and closed, then the
// map written, unless the image could not be flushed.
void Run(const RESCUEREQUEST& request, const RESCUEHOOKS& hooks, platform::SourceDevice& source, RescueMap& map,
         platform::ImageFile& image, RESCUEOUTCOME& outcome) {
  const std::uint32_t sectorSize = source.SectorSize() != 0 ? source.SectorSize() : 512;
  RESCUESETTINGS settings = DefaultRescueSettings(map.Size(), sectorSize, request.retries);
  RescueReader reader(source, image, map, sectorSize, settings.largeRead, outcome.madeImage);
  TimedSteering steering(request, hooks, map, image, reader);
  bool finished = false;
  int writeError = 0;
  try {
    finished = RunRescuePasses(reader, map, settings, steering);
  } catch (const ImageWriteFailure& failure) {
    writeError = failure.error;
    // What part of the failed write reached the image is claimed by no map;
    // giving its room back lets a full destination still take the map.
    image.Discard(failure.extent.offset, failure.extent.length);
  }
  outcome.firstReadError = reader.FirstReadError();
  steering.Wait();
  const std::string mapPath = MapPathFor(request.imagePath);
  int closeError = image.Close();
  if (writeError == 0) writeError = steering.ImageError() != 0 ? steering.ImageError() : closeError;
  if (writeError != 0) Fail(outcome, "Cannot write", request.imagePath, writeError);
  // An image that could not be flushed may lack what the map would claim.
  int finalMapError = 0;
  if (closeError == 0 && steering.ImageError() == 0) finalMapError = SaveRescueMap(map, mapPath, MapComments(map));
  int mapError = steering.MapError() != 0 ? steering.MapError() : finalMapError;
  if (mapError != 0 && writeError == 0) Fail(outcome, "Cannot write", mapPath, mapError);
  if (writeError == 0 && mapError == 0) {
    outcome.end = finished ? RESCUEOUTCOME::End::Finished : RESCUEOUTCOME::End::Stopped;
  }
  outcome.progress = steering.Report();
}

}  // namespace

RESCUEOUTCOME RescueImage(platform::SourceDevice& source, const RESCUEREQUEST& request, const RESCUEHOOKS& hooks) {
  RESCUEOUTCOME outcome;
  const std::string mapPath = MapPathFor(request.imagePath);
  if (PartialMapIsInTheWay(mapPath)) {
    Refuse(outcome, PartialMapPathFor(mapPath) +
                        " is in the way of the map: it is not a map left by an earlier run, and is left as it is. "
                        "Move or rename it, or choose another name for the image");
    return outcome;
  }
  platform::ImageFile image;
  std::optional<RescueMap> map =
      request.resume ? Reopen(source, request, image, outcome) : StartNew(request, image, outcome);
  if (!map) return outcome;
  outcome.ran = true;
  Run(request, hooks, source, *map, image, outcome);
  return outcome;
}
