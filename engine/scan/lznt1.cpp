#include "engine/scan/lznt1.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::uint16_t kCompressedChunk = 0x8000;
constexpr std::uint16_t kSizeMask = 0x0FFF;

// Length bits of a back reference made after `produced` bytes of the chunk.
unsigned LengthBits(std::size_t produced) {
  unsigned bits = 12;
  for (std::size_t i = produced - 1; i >= 0x10; i >>= 1) --bits;
  return bits;
}

// Decompresses one compressed chunk into out; returns the bytes produced,
// which is never more than out.size().
std::size_t DecompressChunk(ByteSpan chunk, std::span<std::uint8_t> out) {
  std::size_t in = 0;
  std::size_t produced = 0;
  while (in < chunk.size() && produced < out.size()) {
    const std::uint8_t flags = chunk[in++];
    for (int bit = 0; bit < 8 && in < chunk.size() && produced < out.size(); ++bit) {
      if ((flags >> bit & 1) == 0) {
        out[produced++] = chunk[in++];
        continue;
      }
      std::optional<std::uint16_t> token = ReadLe<std::uint16_t>(chunk, in);
      // A reference before any byte of the chunk, or cut by the chunk's end, is damage.
      if (!token || produced == 0) return produced;
      in += 2;
      const unsigned lengthBits = LengthBits(produced);
      const std::size_t length = (*token & ((1u << lengthBits) - 1)) + 3;
      const std::size_t displacement = (*token >> lengthBits) + 1;
      std::size_t from = displacement > produced ? 0 : produced - displacement;
      const std::size_t count = std::min(length, out.size() - produced);
      // Byte by byte: a reference may overlap the bytes it produces.
      for (std::size_t i = 0; i < count; ++i) out[produced++] = out[from++];
    }
  }
  return produced;
}

}  // namespace

std::size_t DecompressLznt1(ByteSpan input, std::span<std::uint8_t> output) {
  std::size_t in = 0;
  std::size_t produced = 0;
  while (produced < output.size()) {
    std::optional<std::uint16_t> header = ReadLe<std::uint16_t>(input, in);
    if (!header || (*header & kSizeMask) == 0) break;
    const std::size_t stored = (*header & kSizeMask) + 1u;
    in += 2;
    if (!Fits(input, in, stored)) break;
    ByteSpan chunk = input.subspan(in, stored);
    in += stored;
    std::span<std::uint8_t> room = output.subspan(produced);
    if ((*header & kCompressedChunk) == 0) {
      if (stored > room.size()) break;  // the output is full
      std::memcpy(room.data(), chunk.data(), stored);
      produced += stored;
      continue;
    }
    std::span<std::uint8_t> window = room.first(std::min(room.size(), LZNT1_CHUNK_SIZE));
    std::size_t made = DecompressChunk(chunk, window);
    // A short chunk followed by another stands for a whole chunk of output.
    const bool another = (Le16(input, in) & kSizeMask) != 0 && Fits(input, in, 2);
    if (another && made < window.size()) {
      std::fill(window.begin() + static_cast<std::ptrdiff_t>(made), window.end(), std::uint8_t{0});
      made = window.size();
    }
    produced += made;
  }
  return produced;
}
