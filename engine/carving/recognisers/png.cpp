// PNG: a valid IHDR first, then the chunk chain up to IEND. A chunk whose
// length or type is not plausible ends the file at its start.
#include <cstring>

#include "engine/carving/recognisers/carved_content.h"
#include "engine/carving/recognisers/formats.h"

namespace {

constexpr std::uint64_t kFirstChunkAfterHeader = 33;  // signature 8 + IHDR chunk 25

bool IsLetter(std::uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool ValidHeader(ByteSpan sector) {
  if (Be32At(sector, 8) != 13 || std::memcmp(sector.data() + 12, "IHDR", 4) != 0) return false;
  std::uint32_t width = Be32At(sector, 16);
  std::uint32_t height = Be32At(sector, 20);
  if (width < 1 || width > 0x7FFFFFFF || height < 1 || height > 0x7FFFFFFF) return false;
  std::uint8_t depth = sector[24];
  std::uint8_t colour = sector[25];
  if (depth != 1 && (depth % 2 != 0 || depth < 2 || depth > 16)) return false;
  if (colour != 0 && colour != 2 && colour != 3 && colour != 4 && colour != 6) return false;
  return sector[26] == 0 && sector[27] == 0 && sector[28] <= 1;
}

}  // namespace

RecogniserResult RecognisePng(CarvedContent& content) {
  ByteSpan header = content.Bytes(0, 29);
  if (header.empty() || !ValidHeader(header)) return Rejected();
  std::uint64_t offset = kFirstChunkAfterHeader;
  bool ended = false;
  while (!ended && content.Running()) {
    ByteSpan chunk = content.Bytes(offset, 8);
    if (chunk.empty()) break;
    std::uint32_t length = Be32At(chunk, 0);
    if (length >= 0x80000000U || !IsLetter(chunk[4]) || !IsLetter(chunk[5]) || !IsLetter(chunk[6]) ||
        !IsLetter(chunk[7])) {
      break;
    }
    ended = std::memcmp(chunk.data() + 4, "IEND", 4) == 0;
    // A chunk reaching past the end of the source is cut there; the file ends with it.
    offset = std::min<std::uint64_t>(offset + length + 12, content.Available());
  }
  return Accepted(offset);
}

namespace {
using namespace std::string_view_literals;
constexpr SignaturePattern kPatterns[] = {{"\x89PNG\r\n\x1A\n"sv, 0, "png", "Graphics"}};
}  // namespace

extern const FormatDescriptor kPngFormat{185, 1048576, kPatterns, RecognisePng};
