#include "engine/carving/drive_image.h"

#include <algorithm>
#include <cerrno>
#include <optional>

#include "engine/imaging/map_file.h"
#include "engine/imaging/rescue_image.h"
#include "engine/volume/engine_state.h"
#include "engine/volume/wide_text.h"
#include "engine/volume/window_messages.h"
#include "platform/destination.h"
#include "platform/system_error.h"

namespace {

void ReportFailure(IMAGERESULT& result, int error, const std::string& text) {
  result.error = error;
  result.errorText = text;
  Host().ShowMessage(text, "Error", platform::MessageIcon::Error);
}

void ReportUnreadable(const IMAGERESULT& result, int firstError) {
  if (result.unreadableSectors == 0) return;
  std::string text = std::to_string(result.unreadableSectors) + " sectors could not be read (" +
                     platform::SystemErrorText(firstError != 0 ? firstError : EIO) +
                     ") and were written as zeros in the image.";
  Host().ShowMessage(text, "Information", platform::MessageIcon::Warning);
}

void Summarise(const RESCUEOUTCOME& outcome, std::uint32_t readSize, IMAGERESULT& result) {
  const RESCUEPROGRESS& progress = outcome.progress;
  result.rescuedBytes = progress.rescued;
  result.unreadableBytes = progress.FailedBytes();
  result.unreadableAreas = progress.failedAreas;
  result.unreadableSectors = (result.unreadableBytes + readSize - 1) / readSize;
  if (outcome.ran) result.sectorsWritten = ImageSectorCount(engine.volumeInfo.totalSectors);
}

// Why writing the image or its map could change the source; nothing when it cannot.
std::optional<std::string> DestinationHazardOf(const std::string& imagePath) {
  const std::string sourcePath = Utf16ToUtf8(engine.sourceName);
  for (const std::string& file : {imagePath, MapPathFor(imagePath)}) {
    if (platform::IsSameFile(file, sourcePath)) return file + " is the source of the image";
  }
  return std::nullopt;
}

}  // namespace

std::uint64_t ImageSectorCount(std::uint64_t totalSectors) {
  std::uint64_t chunks = totalSectors / IMAGE_CHUNK_SECTORS + (totalSectors % IMAGE_CHUNK_SECTORS != 0 ? 1 : 0);
  return chunks * IMAGE_CHUNK_SECTORS;
}

int CreateDriveImage(const std::string& destinationPath, IMAGERESULT* resultOut, const IMAGINGCHOICE& choice) {
  IMAGERESULT ignored;
  IMAGERESULT& result = resultOut != nullptr ? *resultOut : ignored;
  result = IMAGERESULT{};
  const std::uint32_t sectorSize = engine.volumeInfo.bytesPerSector;
  if (engine.hSource == nullptr || sectorSize == 0) {
    const char* what = engine.hSource == nullptr ? "the source" : "a source without sectors";
    ReportFailure(result, EBADF, std::string("Cannot read ") + what + ": " + platform::SystemErrorText(EBADF));
    return 0;
  }
  if (std::optional<std::string> hazard = DestinationHazardOf(destinationPath)) {
    ReportFailure(result, EINVAL, *hazard);
    return 0;
  }
  // A disk is read past its cache, so a failing read-ahead does not take the
  // good sectors around a bad one down with it.
  std::unique_ptr<platform::SourceDevice> uncached = platform::OpenUncached(*engine.hSource);
  platform::SourceDevice& source = uncached != nullptr ? *uncached : *engine.hSource;
  RESCUEREQUEST request;
  request.imagePath = destinationPath;
  request.imageBytes = ImageSectorCount(engine.volumeInfo.totalSectors) * sectorSize;
  request.sourceBytes = std::min(request.imageBytes, source.SizeInBytes());
  request.resume = choice.resume;
  request.retries = choice.retries;
  RESCUEHOOKS hooks;
  hooks.goOn = [] { return Running(); };
  hooks.report = [sectorSize](const RESCUEPROGRESS& progress) {
    Host().Notify(WM_PROGRESS, progress.SettledBytes() / sectorSize, progress.size / sectorSize);
    Host().Notify(WM_IMAGING_STATUS, reinterpret_cast<std::uintptr_t>(&progress), 0);
  };
  RESCUEOUTCOME outcome = RescueImage(source, request, hooks);
  const std::uint32_t readSize = source.SectorSize() != 0 ? source.SectorSize() : 512;
  Summarise(outcome, readSize, result);
  if (outcome.ran) result.mapPath = MapPathFor(destinationPath);
  if (outcome.end == RESCUEOUTCOME::End::Failed) ReportFailure(result, outcome.error, outcome.errorText);
  if (outcome.end == RESCUEOUTCOME::End::Finished) ReportUnreadable(result, outcome.firstReadError);
  return outcome.end == RESCUEOUTCOME::End::Finished ? 1 : 0;
}
