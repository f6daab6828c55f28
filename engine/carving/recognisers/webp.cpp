// RIFF WEBP files: the RIFF length + 8.
#include "engine/carving/recognisers/carved_content.h"
#include "engine/carving/recognisers/formats.h"
#include "engine/carving/recognisers/riff_chunk.h"

// Accepts only a RIFF container of form WEBP whose first inner chunk has a printable tag and fits
// within it. The length returned already includes the 8-byte RIFF header.
RecogniserResult RecogniseWebp(CarvedContent& content) {
  std::optional<std::uint64_t> length = MeasureChunkContainer(content, "RIFF", "WEBP", ChunkOrder::Little);
  return length ? Accepted(*length) : Rejected();
}

namespace {
using namespace std::string_view_literals;
constexpr SignaturePattern kPatterns[] = {{"WEBP"sv, 8, "webp", "Graphics"}};
}  // namespace

extern const FormatDescriptor kWebpFormat{1032, 1048576, kPatterns, RecogniseWebp};
