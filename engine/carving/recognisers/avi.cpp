// RIFF AVI files: the RIFF length + 8, and the extension chunks ("RIFF" ...
// "AVIX") that files over 1 GiB carry behind it.
#include "engine/carving/recognisers/carved_content.h"
#include "engine/carving/recognisers/formats.h"
#include "engine/carving/recognisers/riff_chunk.h"

RecogniserResult RecogniseAvi(CarvedContent& content) {
  std::optional<std::uint64_t> length = MeasureChunkContainer(content, "RIFF", "AVI ", ChunkOrder::Little);
  if (!length) return Rejected();
  std::uint64_t end = *length;
  while (content.Running() && content.Equals(end, "RIFF", 4) && content.Equals(end + 8, "AVIX", 4)) {
    std::uint64_t extension = content.Le32(end + 4).value_or(0);
    if (extension < 4) break;
    end += extension + 8;  // always advances
  }
  return Accepted(end);
}

namespace {
using namespace std::string_view_literals;
constexpr SignaturePattern kPatterns[] = {{"AVI "sv, 8, "avi", "Video"}};
}  // namespace

extern const FormatDescriptor kAviFormat{4, 4194304, kPatterns, RecogniseAvi};
