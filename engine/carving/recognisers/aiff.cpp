// AIFF and AIFF-C: one big-endian FORM chunk, its length + 8.
#include "engine/carving/recognisers/carved_content.h"
#include "engine/carving/recognisers/formats.h"
#include "engine/carving/recognisers/riff_chunk.h"

RecogniserResult RecogniseAiff(CarvedContent& content) {
  // MeasureChunkContainer gives a length only when the big-endian FORM chunk carries the named
  // form type; "AIFF" is tried first, then "AIFC", and whichever measures is accepted.
  std::optional<std::uint64_t> length = MeasureChunkContainer(content, "FORM", "AIFF", ChunkOrder::Big);
  if (!length) length = MeasureChunkContainer(content, "FORM", "AIFC", ChunkOrder::Big);
  return length ? Accepted(*length) : Rejected();
}

namespace {
using namespace std::string_view_literals;
// Both patterns match at offset 8, where the form type follows "FORM" and its 32-bit length.
constexpr SignaturePattern kPatterns[] = {{"AIFF"sv, 8, "aiff", "Audio"}, {"AIFC"sv, 8, "aifc", "Audio"}};
}  // namespace

extern const FormatDescriptor kAiffFormat{69, 4194304, kPatterns, RecogniseAiff};
