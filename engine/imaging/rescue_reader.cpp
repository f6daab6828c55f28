/*
 * Reads one stretch of the source into a buffer and writes its good whole sectors into the image
 * at the same offset. It then marks those sectors finished in the map. The first good read that is
 * not all zeros also gives the map its fingerprint. The passes decide what the failed rest
 * becomes.
 */
#include "engine/imaging/rescue_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

bool AllZero(const std::uint8_t* bytes, std::size_t count) {
  // Each byte is compared with the next, so a zero first byte with all neighbours equal means
  // every byte is zero; no bytes count as zeros.
  return count == 0 || (bytes[0] == 0 && std::memcmp(bytes, bytes + 1, count - 1) == 0);
}

}  // namespace

RescueReader::RescueReader(platform::SourceDevice& source, platform::ImageFile& image, RescueMap& map,
                           std::uint32_t sectorSize, std::size_t largestRead, bool skipZeros)
    : source_(source), image_(image), map_(map), sectorSize_(sectorSize), skipZeros_(skipZeros), buffer_(largestRead) {}

BYTEEXTENT RescueReader::SectorAt(std::uint64_t position) const {
  std::uint64_t start = position - position % sectorSize_;
  std::uint64_t end = std::min<std::uint64_t>(start + sectorSize_, map_.Size());
  return {start, end - start};
}

RescueReader::Outcome RescueReader::Read(BYTEEXTENT extent) {
  extent.length = std::min<std::uint64_t>(extent.length, buffer_.size());
  platform::ReadResult result = source_.ReadAt(extent.offset, buffer_.data(), extent.length);
  Outcome outcome;
  outcome.goodBytes = std::min<std::uint64_t>(result.bytesRead, extent.length);
  // A source that ends early, without an error, could not give the rest either.
  outcome.failed = result.error != 0 || outcome.goodBytes < extent.length;
  if (outcome.failed) {
    // Only whole sectors count: the kernel may have filled part of the failing one.
    std::uint64_t goodEnd = extent.offset + outcome.goodBytes;
    // Example: offset 4096, sectors of 512, 1300 bytes read gives goodEnd 5396, cut to 5120, so
    // goodBytes is 1024; the max keeps the result from dropping below the offset.
    outcome.goodBytes = std::max(goodEnd - goodEnd % sectorSize_, extent.offset) - extent.offset;
    ++readErrors_;
    // EIO is recorded when the read came up short without an error code, so the first failure
    // always leaves a nonzero value.
    if (firstReadError_ == 0) firstReadError_ = result.error != 0 ? result.error : EIO;
  }
  if (outcome.goodBytes == 0) return outcome;
  const std::uint8_t* data = buffer_.data();
  auto count = static_cast<std::size_t>(outcome.goodBytes);
  // Zeros are only checked when they matter: to leave a hole, or to keep zeros out of the
  // fingerprint.
  const bool zeros = (skipZeros_ || !map_.fingerprint) && AllZero(data, count);
  if (!(skipZeros_ && zeros)) {
    if (int error = image_.WriteAt(extent.offset, data, count); error != 0) {
      throw ImageWriteFailure(error, {extent.offset, outcome.goodBytes});
    }
  }
  map_.Mark({extent.offset, outcome.goodBytes}, BlockStatus::Finished);
  // Zeros are no mark of a disk: every blank area of every disk holds them.
  if (!map_.fingerprint && !zeros) {
    const std::size_t whole = std::max<std::size_t>(FINGERPRINT_BYTES - FINGERPRINT_BYTES % sectorSize_, sectorSize_);
    const std::size_t length = std::min(count, whole);
    map_.fingerprint = SOURCEFINGERPRINT{{extent.offset, length}, FingerprintHash(data, length)};
  }
  return outcome;
}
