/*
 * Copies the session's open volume into an image file by running a rescue over a window onto its
 * device. CreateDriveImage first checks that a volume and its device are open. It then checks that
 * none of the image, map or partial-map paths could touch the source. After that it builds a
 * VolumeWindow, preferring an uncached handle, and runs RescueImage with hooks that poll the run
 * flag and report progress. Finally it folds the outcome into an IMAGERESULT, telling the host
 * each problem as it arises.
 */
#include "engine/session/drive_image.h"

#include <algorithm>
#include <cerrno>
#include <optional>

#include "engine/imaging/map_file.h"
#include "engine/imaging/rescue_image.h"
#include "engine/session/session.h"
#include "engine/volume/wide_text.h"
#include "platform/destination_check.h"

namespace {

// The volume's part of the session's device, as the source the rescue reads:
// offset 0 is the volume's first sector. Where the view's map marks bytes
// unreadable (an image with holes being imaged again), reads fail as they do
// on a bad sector, so the new map keeps those holes.
class VolumeWindow final : public platform::SourceDevice {
 public:
  VolumeWindow(const SourceView& view, platform::SourceDevice& device, std::uint64_t start)
      : view_(view), device_(device), start_(std::min(start, view.Size())) {}

  platform::ReadResult ReadAt(std::uint64_t offset, void* buffer, std::size_t count) override {
    // A read at or past the end returns an empty result; one that runs over the end is shortened
    // to what is left.
    if (offset >= SizeInBytes()) return {};
    count = static_cast<std::size_t>(std::min<std::uint64_t>(count, SizeInBytes() - offset));
    // A single mapped-unread byte fails the whole request with nothing read: a 4096-byte read
    // touching one unread byte reports EIO, as a bad sector would.
    if (view_.MappedUnreadBytes(start_ + offset, count) != 0) return {0, EIO};
    // The offset is shifted twice: by the volume's start inside the view, then by the view's own
    // start on the device.
    return device_.ReadAt(view_.DeviceOffset() + start_ + offset, buffer, count);
  }
  std::uint64_t SizeInBytes() const override { return view_.Size() - start_; }
  std::uint32_t SectorSize() const override { return device_.SectorSize(); }
  bool IsBlockDevice() const override { return device_.IsBlockDevice(); }

 private:
  const SourceView& view_;
  platform::SourceDevice& device_;
  std::uint64_t start_;  // <= view_.Size()
};

void ReportFailure(IMAGERESULT& result, int error, const Problem& problem) {
  result.error = error;
  result.failure = problem;
  Host().Report(problem);
}

void ReportUnreadable(const IMAGERESULT& result, int firstError) {
  if (result.unreadableSectors == 0) return;
  Host().Report(problem::ImagingLeftUnread{result.unreadableSectors, firstError != 0 ? firstError : EIO});
}

void Summarise(const RESCUEOUTCOME& outcome, std::uint32_t readSize, std::uint64_t imageSectors,
               IMAGERESULT& result) {
  const RESCUEPROGRESS& progress = outcome.progress;
  result.rescuedBytes = progress.rescued;
  result.unreadableBytes = progress.FailedBytes();
  result.unreadableAreas = progress.failedAreas;
  // This rounds up to whole read units: 513 failed bytes with 512-byte reads count as 2 sectors.
  result.unreadableSectors = (result.unreadableBytes + readSize - 1) / readSize;
  // Only a rescue that ran reports the full rounded image length; otherwise sectorsWritten stays
  // 0.
  if (outcome.ran) result.sectorsWritten = imageSectors;
}

// Why writing the image, its map or the map's partial file could change the
// source; nothing when it cannot.
std::optional<std::string> DestinationHazardOf(const std::string& imagePath) {
  const platform::SourceIdentity source = SessionSourceIdentity();
  for (const std::string& file : {imagePath, MapPathFor(imagePath), PartialMapPathFor(MapPathFor(imagePath))}) {
    if (std::optional<std::string> hazard = platform::DestinationHazard(file, source)) return hazard;
  }
  return std::nullopt;
}

RESCUEHOOKS ProgressHooks(std::uint32_t sectorSize) {
  RESCUEHOOKS hooks;
  hooks.goOn = [] { return Running(); };
  hooks.report = [sectorSize](const RESCUEPROGRESS& progress) {
    // Both counts are in sectors: with 512-byte sectors, 1 MiB settled of 2 MiB reports 2048 of
    // 4096.
    Host().Progress(progress.SettledBytes() / sectorSize, progress.size / sectorSize);
    Host().ImagingStatus(progress);
  };
  return hooks;
}

}  // namespace

std::uint64_t ImageSectorCount(std::uint64_t totalSectors) {
  // This rounds up to whole chunks: 100 sectors make 2 chunks, so 126 sectors; 126 stays 126; 0
  // gives 0.
  std::uint64_t chunks = totalSectors / IMAGE_CHUNK_SECTORS + (totalSectors % IMAGE_CHUNK_SECTORS != 0 ? 1 : 0);
  return chunks * IMAGE_CHUNK_SECTORS;
}

int CreateDriveImage(const std::string& destinationPath, IMAGERESULT* resultOut, const IMAGINGCHOICE& choice) {
  IMAGERESULT ignored;
  // A null resultOut is served by a local, and the result is reset so nothing from an earlier call
  // remains.
  IMAGERESULT& result = resultOut != nullptr ? *resultOut : ignored;
  result = IMAGERESULT{};
  const Volume* volume = session.volume.get();
  const bool open = volume != nullptr && session.device.IsOpen();
  const std::uint32_t sectorSize = open ? volume->Geometry().bytesPerSector : 0;
  // A zero size covers both a missing volume or device and a geometry that records no sector size;
  // either is reported as an unreadable source.
  if (sectorSize == 0) {
    ReportFailure(result, EBADF, problem::ImagingSourceUnreadable{open, EBADF});
    return 0;
  }
  if (std::optional<std::string> hazard = DestinationHazardOf(destinationPath)) {
    ReportFailure(result, EINVAL, problem::DestinationRefused{*hazard});
    return 0;
  }
  // A disk is read past its cache, so a failing read-ahead does not take the
  // good sectors around a bad one down with it.
  const SourceView& view = volume->Device();
  std::unique_ptr<platform::SourceDevice> uncached = platform::OpenUncached(*view.Device());
  // Without an uncached handle, the copy falls back to the shared device.
  VolumeWindow source(view, uncached != nullptr ? *uncached : *view.SharedDevice(),
                      volume->Geometry().volumeStartSector * sectorSize);
  const std::uint64_t imageSectors = ImageSectorCount(volume->Geometry().totalSectors);
  RESCUEREQUEST request;
  request.imagePath = destinationPath;
  request.imageBytes = imageSectors * sectorSize;
  // The source part is capped by both the image length and what the window holds.
  request.sourceBytes = std::min(request.imageBytes, source.SizeInBytes());
  request.resume = choice.resume;
  request.retries = choice.retries;
  RESCUEOUTCOME outcome = RescueImage(source, request, ProgressHooks(sectorSize));
  // When the device gives no sector size, 512 stands in, so Summarise never divides by zero.
  Summarise(outcome, source.SectorSize() != 0 ? source.SectorSize() : 512, imageSectors, result);
  if (outcome.ran) result.mapPath = MapPathFor(destinationPath);
  if (outcome.end == RESCUEOUTCOME::End::Failed) {
    ReportFailure(result, outcome.error, problem::ImagingFailed{outcome.error, outcome.errorText});
  }
  // Only a finished copy reports its unread sectors and returns 1; stopped and failed runs return
  // 0.
  if (outcome.end == RESCUEOUTCOME::End::Finished) ReportUnreadable(result, outcome.firstReadError);
  return outcome.end == RESCUEOUTCOME::End::Finished ? 1 : 0;
}
