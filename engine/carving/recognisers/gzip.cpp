// gzip: one member, measured by decoding it to its trailer with zlib.
#include "engine/carving/recognisers/carved_content.h"
#include "engine/carving/recognisers/compressed_stream.h"
#include "engine/carving/recognisers/formats.h"

namespace {
// FLG bits 5 to 7 are reserved in gzip and must be zero, which is cheap to check before any
// decoding.
constexpr std::uint8_t kReservedFlags = 0xE0;
}  // namespace

RecogniserResult RecogniseGzip(CarvedContent& content) {
  std::optional<std::uint8_t> flags = content.Byte(3);
  if (!flags || (*flags & kReservedFlags) != 0) return Rejected();
  // The length counts the header, the compressed data and the 8-byte trailer that zlib checks
  // before it reports the end.
  std::optional<std::uint64_t> length = DeflateStreamLength(content, 0, DeflateWrapping::Gzip);
  return length ? Accepted(*length) : Rejected();
}

namespace {
using namespace std::string_view_literals;
constexpr SignaturePattern kPatterns[] = {{"\x1F\x8B\x08"sv, 0, "gz", "Archives"}};
}  // namespace

extern const FormatDescriptor kGzipFormat{1013, 1048576, kPatterns, RecogniseGzip};
