/*
 * Measures a file that is one RIFF or IFF FORM container by matching the tags at 0 and 8, reading
 * the length at 4 in the given byte order, and checking the first inner chunk before returning the
 * length plus 8.
 */
#include "engine/carving/recognisers/riff_chunk.h"

#include "engine/carving/recognisers/carved_content.h"

namespace {

// The first inner chunk starts past the container tag, the length and the form type, which are
// four bytes each.
constexpr std::uint64_t kFirstChunk = 12;

bool PrintableTag(ByteSpan tag) {
  for (std::uint8_t c : tag) {
    if (c < 0x20 || c > 0x7E) return false;
  }
  return true;
}

std::optional<std::uint32_t> LengthAt(CarvedContent& content, std::uint64_t offset, ChunkOrder order) {
  return order == ChunkOrder::Little ? content.Le32(offset) : content.Be32(offset);
}

}  // namespace

std::optional<std::uint64_t> MeasureChunkContainer(CarvedContent& content, const char* container,
                                                   const char* formType, ChunkOrder order) {
  if (!content.Equals(0, container, 4) || !content.Equals(8, formType, 4)) return std::nullopt;
  std::optional<std::uint32_t> length = LengthAt(content, 4, order);
  if (!length || *length < 4) return std::nullopt;
  std::uint64_t end = std::uint64_t{*length} + 8;
  if (end > content.Available()) return std::nullopt;
  // A length of exactly 4 holds only the form type, so there is no inner chunk to check; for
  // example, length 36 gives end 44, and the chunk at 12 must end by 44.
  if (end > kFirstChunk) {
    ByteSpan chunk = content.Bytes(kFirstChunk, 8);
    std::optional<std::uint32_t> chunkLength = LengthAt(content, kFirstChunk + 4, order);
    if (chunk.empty() || !chunkLength || !PrintableTag(chunk.subspan(0, 4))) return std::nullopt;
    if (kFirstChunk + 8 + std::uint64_t{*chunkLength} > end) return std::nullopt;
  }
  return end;
}
