// Design note: a damaged drive can have thousands of bad sectors, and
// everything readable after them is what recovery needs. A batch of chunks
// that fails is read again chunk by chunk, and a chunk that fails one sector at
// a time; what still fails becomes zeros at its own
// offset, so every readable sector keeps its place in the image.
#include "engine/carving/drive_image.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "engine/session/session.h"
#include "engine/volume/window_messages.h"
#include "platform/destination.h"
#include "platform/system_error.h"

namespace {

// Chunks are read and written about 1 MiB at a time (32 chunks of 512-byte
// sectors): the image is the same, with a thirty-second of the system calls.
constexpr std::size_t kBatchBytes = 1 << 20;

class ImageCopy {
 public:
  ImageCopy(const Volume& volume, platform::OutputFile& file, std::uint32_t sectorSize, IMAGERESULT& result)
      : volume_(volume),
        file_(file),
        sectorSize_(sectorSize),
        chunkBytes_(std::size_t{IMAGE_CHUNK_SECTORS} * sectorSize),
        batchChunks_(std::max<std::size_t>(1, kBatchBytes / chunkBytes_)),
        buffer_(batchChunks_ * chunkBytes_),
        result_(result) {}

  std::uint64_t BatchChunks() const { return batchChunks_; }

  // Copies count chunks from firstChunk on; false when writing them failed.
  bool CopyChunks(std::uint64_t firstChunk, std::uint64_t count) {
    std::size_t bytes = static_cast<std::size_t>(count) * chunkBytes_;
    std::uint64_t firstSector = firstChunk * IMAGE_CHUNK_SECTORS;
    if (ReadQuietly(buffer_.data(), bytes, firstSector) != 0) {
      for (std::uint64_t i = 0; i < count; ++i) ReadChunk(buffer_.data() + i * chunkBytes_, firstSector + i * IMAGE_CHUNK_SECTORS);
    }
    int error = file_.Write(buffer_.data(), bytes);
    if (error != 0) {
      result_.error = error;
      return false;
    }
    result_.sectorsWritten += count * IMAGE_CHUNK_SECTORS;
    return true;
  }

  int FirstReadError() const { return firstReadError_; }

 private:
  // Reads count bytes at sector (counted from the volume's first sector) in
  // one go; 0 or the errno of the failure.
  int ReadQuietly(std::uint8_t* buffer, std::size_t count, std::uint64_t sector) const {
    const std::uint64_t first = volume_.Geometry().volumeStartSector + sector;
    return volume_.ReadSectors(std::span(buffer, count), first, ReadEffort::Once).FirstError();
  }

  void ReadChunk(std::uint8_t* chunk, std::uint64_t firstSector) {
    if (ReadQuietly(chunk, chunkBytes_, firstSector) == 0) return;
    for (std::uint32_t i = 0; i < IMAGE_CHUNK_SECTORS; ++i) {
      std::uint8_t* sector = chunk + std::size_t{i} * sectorSize_;
      int error = ReadQuietly(sector, sectorSize_, firstSector + i);
      if (error == 0) continue;
      std::memset(sector, 0, sectorSize_);  // a read that failed part way may have left bytes
      ++result_.unreadableSectors;
      if (firstReadError_ == 0) firstReadError_ = error;
    }
  }

  const Volume& volume_;
  platform::OutputFile& file_;
  std::uint32_t sectorSize_;
  std::size_t chunkBytes_;
  std::size_t batchChunks_;
  std::vector<std::uint8_t> buffer_;
  IMAGERESULT& result_;
  int firstReadError_ = 0;
};

void ReportFailure(IMAGERESULT& result, const std::string& what, const std::string& path, int error) {
  result.error = error;
  result.errorText = what + " " + path + ": " + platform::SystemErrorText(error);
  Host().ShowMessage(result.errorText, "Error", platform::MessageIcon::Error);
}

void ReportUnreadable(const IMAGERESULT& result, int firstError) {
  if (result.unreadableSectors == 0) return;
  std::string text = std::to_string(result.unreadableSectors) + " sectors could not be read (" +
                     platform::SystemErrorText(firstError) + ") and were written as zeros in the image.";
  Host().ShowMessage(text, "Information", platform::MessageIcon::Warning);
}

// Runs the chunks; 1 when the last one is written, 0 when stopped or a write
// failed. Progress goes out and the run flag is polled before every chunk.
int CopyAllChunks(ImageCopy& copy, std::uint64_t totalSectors) {
  std::uint64_t chunkCount = ImageSectorCount(totalSectors) / IMAGE_CHUNK_SECTORS;
  std::uint64_t chunk = 0;
  while (chunk < chunkCount) {
    std::uint64_t wanted = std::min(copy.BatchChunks(), chunkCount - chunk);
    std::uint64_t started = 0;
    for (; started < wanted && Running(); ++started) {
      std::uint64_t firstSector = (chunk + started) * IMAGE_CHUNK_SECTORS;
      Host().Notify(WM_PROGRESS, firstSector, totalSectors);
    }
    if (started > 0 && !copy.CopyChunks(chunk, started)) return 0;
    if (started < wanted) return 0;
    chunk += started;
  }
  return 1;
}

}  // namespace

std::uint64_t ImageSectorCount(std::uint64_t totalSectors) {
  std::uint64_t chunks = totalSectors / IMAGE_CHUNK_SECTORS + (totalSectors % IMAGE_CHUNK_SECTORS != 0 ? 1 : 0);
  return chunks * IMAGE_CHUNK_SECTORS;
}

int CreateDriveImage(const std::string& destinationPath, IMAGERESULT* resultOut) {
  IMAGERESULT ignored;
  IMAGERESULT& result = resultOut != nullptr ? *resultOut : ignored;
  result = IMAGERESULT{};
  const Volume* volume = session.volume.get();
  const bool open = volume != nullptr && session.device.IsOpen();
  const std::uint32_t sectorSize = open ? volume->Geometry().bytesPerSector : 0;
  if (sectorSize == 0) {
    ReportFailure(result, "Cannot read", open ? "a source without sectors" : "the source", EBADF);
    return 0;
  }
  platform::OutputFile file;
  if (int error = file.Create(destinationPath); error != 0) {
    ReportFailure(result, "Cannot create", destinationPath, error);
    return 0;
  }
  ImageCopy copy(*volume, file, sectorSize, result);
  int completed = CopyAllChunks(copy, volume->Geometry().totalSectors);
  int finishError = file.Finish();
  if (completed && finishError != 0) {
    ReportFailure(result, "Cannot write", destinationPath, finishError);
    completed = 0;
  } else if (result.error != 0) {
    ReportFailure(result, "Cannot write", destinationPath, result.error);
  }
  if (!completed) platform::RemoveFile(destinationPath);
  ReportUnreadable(result, copy.FirstReadError());
  return completed;
}
