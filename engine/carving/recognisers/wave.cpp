// RIFF WAVE files: the RIFF length + 8.
#include "engine/carving/recognisers/carved_content.h"
#include "engine/carving/recognisers/formats.h"
#include "engine/carving/recognisers/riff_chunk.h"

RecogniserResult RecogniseWave(CarvedContent& content) {
  std::optional<std::uint64_t> length = MeasureChunkContainer(content, "RIFF", "WAVE", ChunkOrder::Little);
  return length ? Accepted(*length) : Rejected();
}

namespace {
using namespace std::string_view_literals;
constexpr SignaturePattern kPatterns[] = {{"WAVE"sv, 8, "wav", "Audio"}};
}  // namespace

extern const FormatDescriptor kWaveFormat{68, 4194304, kPatterns, RecogniseWave};
