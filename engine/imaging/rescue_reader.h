#pragma once
// One read of the rescue: a stretch of the source read into the image, its
// good part marked finished in the map. What to make of the rest is the
// pass's decision.
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "engine/imaging/rescue_map.h"
#include "platform/image_file.h"
#include "platform/source_device.h"

// Writing the image failed; the rescue ends. Raised by RescueReader.
class ImageWriteFailure : public std::runtime_error {
 public:
  ImageWriteFailure(int error, BYTEEXTENT extent)
      : std::runtime_error("image write failed"), error(error), extent(extent) {}
  int error;
  BYTEEXTENT extent;  // the write that failed; part of it may have reached the image
};

class RescueReader {
 public:
  // skipZeros: the image was made by this rescue, so it still holds zeros
  // wherever nothing was written; blocks of zeros read from the source are
  // then left as holes instead of being written.
  RescueReader(platform::SourceDevice& source, platform::ImageFile& image, RescueMap& map, std::uint32_t sectorSize,
               std::size_t largestRead, bool skipZeros);

  struct Outcome {
    std::uint64_t goodBytes = 0;  // read from the extent's start, whole sectors (or up to the map's end)
    bool failed = false;          // the rest of the extent could not be read
  };
  // Reads extent (at most largestRead bytes); writes and marks its good part.
  // Raises ImageWriteFailure when the image cannot be written.
  Outcome Read(BYTEEXTENT extent);

  std::uint32_t SectorSize() const { return sectorSize_; }
  // The sector (a whole one, or what of it lies in the map) holding position.
  BYTEEXTENT SectorAt(std::uint64_t position) const;
  std::uint64_t ReadErrors() const { return readErrors_; }
  int FirstReadError() const { return firstReadError_; }

 private:
  platform::SourceDevice& source_;
  platform::ImageFile& image_;
  RescueMap& map_;
  std::uint32_t sectorSize_;  // > 0
  bool skipZeros_;
  std::vector<std::uint8_t> buffer_;  // largestRead bytes
  std::uint64_t readErrors_ = 0;
  int firstReadError_ = 0;
};
