#include "engine/imaging/same_source.h"

#include <algorithm>
#include <vector>

namespace {

// Places spread over the source where a rescued stretch of it is compared
// with the image: the fingerprint alone may lie in an area that two disks
// formatted alike share (the start of a FAT), their data areas hardly.
constexpr std::uint64_t kSamples = 16;

// The bytes of extent, or nothing when they cannot all be read.
std::optional<std::vector<std::uint8_t>> ReadExtent(platform::SourceDevice& device, BYTEEXTENT extent) {
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(extent.length));
  platform::ReadResult read = device.ReadAt(extent.offset, bytes.data(), bytes.size());
  if (read.error != 0 || read.bytesRead != bytes.size()) return std::nullopt;
  return bytes;
}

std::uint64_t HashOf(const std::vector<std::uint8_t>& bytes) { return FingerprintHash(bytes.data(), bytes.size()); }

std::string AnotherSource(const std::string& mapPath, std::uint64_t offset) {
  return mapPath + " was made from another source: the bytes it says were rescued at byte " + std::to_string(offset) +
         " differ from this source's. Go on only with the source the image was begun from, or start a new image";
}

std::string ImageChanged(const std::string& imagePath, const std::string& mapPath, std::uint64_t offset) {
  return imagePath + " no longer holds what " + mapPath + " says was rescued into it (the bytes at " +
         std::to_string(offset) + " differ): it was changed or replaced. Start a new image";
}

// The first FINGERPRINT_BYTES (whole sectors) of block that lie in the image; nothing when none do.
std::optional<BYTEEXTENT> StretchOf(const BYTEEXTENT& block, std::uint64_t imageLength, std::uint32_t sectorSize) {
  const std::uint64_t start = (block.offset + sectorSize - 1) / sectorSize * sectorSize;
  std::uint64_t end = std::min({block.End(), imageLength, start + std::max<std::uint64_t>(FINGERPRINT_BYTES, sectorSize)});
  if (end != block.End()) end -= end % sectorSize;  // a short last sector of the source stays whole
  if (end <= start) return std::nullopt;
  return BYTEEXTENT{start, end - start};
}

}  // namespace

std::optional<std::string> CheckSameSource(platform::SourceDevice& source, const std::string& imagePath,
                                           std::uint64_t imageLength, const std::string& mapPath,
                                           const RescueMap& map) {
  platform::OpenResult opened = platform::OpenSourceDevice(imagePath);
  if (opened.device == nullptr) return std::nullopt;  // the rescue's own open of it reports why
  platform::SourceDevice& image = *opened.device;
  if (const std::optional<SOURCEFINGERPRINT>& print = map.fingerprint) {
    std::optional<std::vector<std::uint8_t>> fromSource = ReadExtent(source, print->extent);
    if (fromSource && HashOf(*fromSource) != print->hash) return AnotherSource(mapPath, print->extent.offset);
    if (print->extent.End() <= imageLength) {
      std::optional<std::vector<std::uint8_t>> fromImage = ReadExtent(image, print->extent);
      if (fromImage && HashOf(*fromImage) != print->hash) return ImageChanged(imagePath, mapPath, print->extent.offset);
    }
  }
  // And the source and the image must agree wherever both still read.
  const std::uint32_t sectorSize = source.SectorSize() != 0 ? source.SectorSize() : 512;
  std::optional<BYTEEXTENT> compared;
  for (std::uint64_t sample = 0; sample < kSamples; ++sample) {
    std::optional<BYTEEXTENT> block = map.NextWith(BlockStatus::Finished, map.Size() / kSamples * sample);
    std::optional<BYTEEXTENT> stretch = block ? StretchOf(*block, imageLength, sectorSize) : std::nullopt;
    if (!stretch || stretch == compared) continue;
    compared = stretch;
    std::optional<std::vector<std::uint8_t>> fromSource = ReadExtent(source, *stretch);
    std::optional<std::vector<std::uint8_t>> fromImage = fromSource ? ReadExtent(image, *stretch) : std::nullopt;
    if (fromImage && *fromSource != *fromImage) {
      return mapPath + " and " + imagePath + " were not made from this source: the bytes rescued at byte " +
             std::to_string(stretch->offset) +
             " differ from this source's (or the image was changed since). Go on only with the source the image "
             "was begun from, or start a new image";
    }
  }
  return std::nullopt;
}
