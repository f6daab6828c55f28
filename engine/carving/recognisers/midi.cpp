// Standard MIDI File: a header chunk MThd of at least 6 bytes, then track
// chunks (MTrk) while their tags hold and they fit the source; the file ends
// at the end of its last track. Another MThd starts the next file.
#include "engine/carving/recognisers/carved_content.h"
#include "engine/carving/recognisers/formats.h"

namespace {
constexpr std::uint64_t kChunkHeader = 8;
}  // namespace

RecogniserResult RecogniseMidi(CarvedContent& content) {
  std::optional<std::uint32_t> headerLength = content.Be32(4);
  if (!content.Equals(0, "MThd", 4) || !headerLength || *headerLength < 6) return Rejected();
  std::uint64_t end = kChunkHeader + *headerLength;
  std::uint64_t tracks = 0;
  while (content.Running()) {
    if (!content.Equals(end, "MTrk", 4)) break;
    std::uint64_t next = end + kChunkHeader + content.Be32(end + 4).value_or(0);
    if (next > content.Available()) break;
    ++tracks;
    end = next;
  }
  if (tracks == 0) return Rejected();
  return Accepted(end);
}

namespace {
using namespace std::string_view_literals;
constexpr SignaturePattern kPatterns[] = {{"MThd"sv, 0, "mid", "Audio"}};
}  // namespace

extern const FormatDescriptor kMidiFormat{61, 65536, kPatterns, RecogniseMidi};
