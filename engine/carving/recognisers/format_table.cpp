/*
 * Holds the one list of format descriptors and answers lookups over it: the whole list in
 * registration order, or a linear search by type number that yields null when no format has it.
 */
#include "engine/carving/recognisers/format_descriptor.h"
#include "engine/carving/recognisers/formats.h"

namespace {

// The one registration of every carved format.
constexpr const FormatDescriptor* kFormats[] = {
    &kAviFormat, &kWaveFormat, &kWebpFormat, &kMidiFormat, &kMp3Format, &kMpegProgramFormat, &kIsoMediaFormat,
    &kBmpFormat, &kGifFormat, &kJpegFormat, &kPngFormat, &kTiffFormat, &kTiffLittleEndianFormat, &kCr2Format,
    &kNefFormat, &kMrwFormat, &kOleCompoundFormat, &kAiffFormat, &kGzipFormat, &kBzip2Format, &kXzFormat,
    &kSevenZipFormat, &kSqliteFormat, &kCabFormat, &kTarFormat, &kPdfFormat, &kZipFormat, &kFlacFormat, &kOggFormat,
    &kMatroskaFormat, &kFlvFormat, &kPsdFormat, &kIcoFormat, &kElfFormat, &kPeFormat, &kAsfFormat, &kRtfFormat,
    &kXmlFormat, &kPostScriptFormat, &kEpsPreviewFormat, &kRarFormat, &kAdtsFormat,
    &kTransportStreamFormat, &kFujiRawFormat, &kTiffRawFormat,
};

}  // namespace

std::span<const FormatDescriptor* const> RegisteredFormats() { return kFormats; }

const FormatDescriptor* FindFormat(std::uint32_t typeNumber) {
  for (const FormatDescriptor* format : kFormats) {
    // With a duplicated type number, the entry earlier in kFormats wins.
    if (format->typeNumber == typeNumber) return format;
  }
  return nullptr;
}

Recogniser FindRecogniser(std::uint32_t typeNumber) {
  const FormatDescriptor* format = FindFormat(typeNumber);
  // Null passes through, so one check serves for an unknown number.
  return format != nullptr ? format->recognise : nullptr;
}
