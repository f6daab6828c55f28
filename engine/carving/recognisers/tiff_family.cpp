// The four members of the TIFF family: one structure walk, told apart by
// their pre-checks (the Nikon and Canon markers) and a few switches.
#include <algorithm>
#include <cstring>

#include "engine/carving/recognisers/carved_content.h"
#include "engine/carving/recognisers/formats.h"
#include "engine/carving/recognisers/tiff_structure.h"

namespace {

// "NIKO" is searched for only at offsets 0 through 1011.
constexpr std::size_t kLastMarkerOffset = 1011;
constexpr std::uint32_t kCr2Marker = 0x00025243;  // "CR", version 2.0

bool HasNikonMarker(CarvedContent& content) {
  // The window is two sectors or what is available, whichever is less. With 512-byte sectors it is
  // 1024 bytes, and the last start tried is 1011; larger sectors are capped by kLastMarkerOffset.
  std::uint64_t span = std::min<std::uint64_t>(2 * content.BytesPerSector(), content.Available());
  if (span < 4) return false;
  ByteSpan start = content.Bytes(0, static_cast<std::size_t>(span));
  for (std::size_t i = 0; i <= kLastMarkerOffset && i + 4 <= start.size(); ++i) {
    if (std::memcmp(start.data() + i, "NIKO", 4) == 0) return true;
  }
  return false;
}

// A missing value reads as 0, which never equals the marker, so short content is no CR2.
bool HasCr2Marker(CarvedContent& content) { return content.Le32(8).value_or(0) == kCr2Marker; }

}  // namespace

RecogniserResult RecogniseNef(CarvedContent& content) {
  // The Nikon marker decides, and sub-directories are followed so that data reached only through
  // SubIFDs counts toward the length.
  if (!HasNikonMarker(content)) return Rejected();
  TIFFOPTIONS options;
  options.followSubDirectories = true;
  return MeasureTiffStructure(content, options);
}

RecogniserResult RecogniseTiff(CarvedContent& content) {
  // Plain TIFF gives way to the NEF and CR2 recognisers, so content those take is not measured
  // here as well.
  if (HasNikonMarker(content) || HasCr2Marker(content)) return Rejected();
  return MeasureTiffStructure(content, TIFFOPTIONS{});
}

RecogniserResult RecogniseCr2(CarvedContent& content) {
  if (!HasCr2Marker(content)) return Rejected();
  TIFFOPTIONS options;
  // CR2 turns off strict checking, so odd offsets are allowed; entry count and type are still
  // checked.
  options.strictCheck = false;
  return MeasureTiffStructure(content, options);
}

// Olympus ORF and Panasonic RW2: TIFF structures under magic numbers of their own.
RecogniserResult RecogniseTiffRaw(CarvedContent& content) {
  TIFFOPTIONS options;
  options.followSubDirectories = true;
  RecogniserResult result = MeasureTiffStructure(content, options);
  // The extension is chosen by byte 2: "U" comes from the "IIU" pattern, and every other pattern
  // is named orf.
  if (result.accepted) result.extension = content.Equals(2, "U", 1) ? "rw2" : "orf";
  return result;
}

RecogniserResult RecogniseTiffLittleEndian(CarvedContent& content) {
  // Matches on "II*" alone: the header's byte order is ignored, directories of more than 30
  // entries are bad, and tile tags do not count.
  TIFFOPTIONS options;
  options.forceLittleEndian = true;
  options.maxEntries = 30;
  options.useTiles = false;
  return MeasureTiffStructure(content, options);
}

namespace {
using namespace std::string_view_literals;
// These headers also match the NEF and CR2 patterns; the pre-checks in the recognisers above sort
// those files out.
constexpr SignaturePattern kTiffPatterns[] = {{"II*\0"sv, 0, "tif", "Graphics"}, {"MM\0*"sv, 0, "tif", "Graphics"}};
constexpr SignaturePattern kTiffLittleEndianPatterns[] = {{"II*"sv, 0, "tif", "Graphics"}};
constexpr SignaturePattern kCr2Patterns[] = {{"II*\0\x10\0\0\0CR"sv, 0, "cr2", "Camera Raw"}};
constexpr SignaturePattern kNefPatterns[] = {{"MM\0*\0\0\0\x08"sv, 0, "nef", "Camera Raw"},
                                             {"II*\0\x08\0\0\0"sv, 0, "nef", "Camera Raw"}};
constexpr SignaturePattern kTiffRawPatterns[] = {{"IIRO\x08\0\0\0"sv, 0, "orf", "Camera Raw"},
                                                {"IIRS\x08\0\0\0"sv, 0, "orf", "Camera Raw"},
                                                {"MMOR\0\0\0\x08"sv, 0, "orf", "Camera Raw"},
                                                {"IIU\0\x18\0\0\0"sv, 0, "rw2", "Camera Raw"}};
}  // namespace

extern const FormatDescriptor kTiffRawFormat{1061, 8388608, kTiffRawPatterns, RecogniseTiffRaw};
extern const FormatDescriptor kTiffFormat{203, 1048576, kTiffPatterns, RecogniseTiff};
extern const FormatDescriptor kTiffLittleEndianFormat{208, 1048576, kTiffLittleEndianPatterns,
                                                      RecogniseTiffLittleEndian};
extern const FormatDescriptor kCr2Format{5, 8388608, kCr2Patterns, RecogniseCr2};
extern const FormatDescriptor kNefFormat{15, 8388608, kNefPatterns, RecogniseNef};
