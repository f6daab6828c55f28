// The four members of the TIFF family: one structure walk, told apart by
// their pre-checks (the Nikon and Canon markers) and a few switches.
#include <algorithm>
#include <cstring>

#include "engine/carving/recognisers/carved_content.h"
#include "engine/carving/recognisers/recognisers.h"
#include "engine/carving/recognisers/tiff_structure.h"

namespace {

constexpr std::size_t kLastMarkerOffset = 1011;
constexpr std::uint32_t kCr2Marker = 0x00025243;  // "CR", version 2.0

bool HasNikonMarker(CarvedContent& content) {
  std::uint64_t span = std::min<std::uint64_t>(2 * content.BytesPerSector(), content.Available());
  if (span < 4) return false;
  ByteSpan start = content.Bytes(0, static_cast<std::size_t>(span));
  for (std::size_t i = 0; i <= kLastMarkerOffset && i + 4 <= start.size(); ++i) {
    if (std::memcmp(start.data() + i, "NIKO", 4) == 0) return true;
  }
  return false;
}

bool HasCr2Marker(CarvedContent& content) { return content.Le32(8).value_or(0) == kCr2Marker; }

}  // namespace

int RecogniseNef(std::uint64_t firstSector, FILESIGNATURE& record) {
  CarvedContent content(firstSector);
  if (!HasNikonMarker(content)) return 0;
  TIFFOPTIONS options;
  options.followSubDirectories = true;
  return MeasureTiffStructure(firstSector, record, options);
}

int RecogniseTiff(std::uint64_t firstSector, FILESIGNATURE& record) {
  CarvedContent content(firstSector);
  if (HasNikonMarker(content) || HasCr2Marker(content)) return 0;
  return MeasureTiffStructure(firstSector, record, TIFFOPTIONS{});
}

int RecogniseCr2(std::uint64_t firstSector, FILESIGNATURE& record) {
  CarvedContent content(firstSector);
  if (!HasCr2Marker(content)) return 0;
  TIFFOPTIONS options;
  options.strictCheck = false;
  return MeasureTiffStructure(firstSector, record, options);
}

int RecogniseTiffLittleEndian(std::uint64_t firstSector, FILESIGNATURE& record) {
  TIFFOPTIONS options;
  options.forceLittleEndian = true;
  options.maxEntries = 30;
  options.useTiles = false;
  return MeasureTiffStructure(firstSector, record, options);
}
