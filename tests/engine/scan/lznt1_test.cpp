/*
 * Tests LZNT1 decompression into a fixed-size output by building chunks by hand. Chunk adds the
 * two-byte header, Join concatenates chunks, and Decompress runs DecompressLznt1 and returns only
 * the bytes it reports as produced. The cases cover literals, overlapping references, the shifting
 * split between displacement and length bits, stored chunks, output limits and damaged input.
 */
#include "engine/scan/lznt1.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Chunk(const Bytes& body, bool compressed) {
  // The low 12 bits hold the body size minus 1, 0x3000 sets bits 12-13, and bit 15 marks a
  // compressed chunk, so a 6-byte compressed body gives 0xB005. An empty body would wrap the size.
  const auto header = static_cast<std::uint16_t>((body.size() - 1) | 0x3000 | (compressed ? 0x8000 : 0));
  Bytes chunk{static_cast<std::uint8_t>(header), static_cast<std::uint8_t>(header >> 8)};
  chunk.insert(chunk.end(), body.begin(), body.end());
  return chunk;
}

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

std::string Decompress(const Bytes& input, std::size_t outputBytes, std::size_t* produced = nullptr) {
  // Prefilled with '#' so that bytes the decompressor writes, zeros included, can be told apart
  // from untouched ones.
  std::vector<std::uint8_t> out(outputBytes, '#');
  std::size_t n = DecompressLznt1(input, out);
  if (produced) *produced = n;
  return std::string(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(n));
}

// "abc" then a reference of length 9 one-to-three bytes back (12 length bits:
// displacement 3 -> (3-1) << 12, length 9 -> 9-3).
const Bytes kRepeat = {0x08, 'a', 'b', 'c', 0x06, 0x20};

TEST(Lznt1Test, LiteralsAndOverlappingReference) {
  EXPECT_EQ(Decompress(Chunk(kRepeat, true), 64), "abcabcabcabc");
}

TEST(Lznt1Test, ReferenceAfterSixteenBytesUsesElevenLengthBits) {
  // 17 literals, then displacement 17 / length 4: 11 length bits -> (16 << 11) | 1.
  Bytes body{0x00, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 0x00, 'I', 'J', 'K', 'L', 'M', 'N', 'O', 'P', 0x02, 'Q'};
  const std::uint16_t token = (16 << 11) | 1;
  // Flag byte 0x02 makes Q a literal and the item after it, this token, a reference; the token is
  // stored little-endian.
  body.push_back(static_cast<std::uint8_t>(token));
  body.push_back(static_cast<std::uint8_t>(token >> 8));
  EXPECT_EQ(Decompress(Chunk(body, true), 64), "ABCDEFGHIJKLMNOPQABCD");
}

TEST(Lznt1Test, StoredLastChunkThatExactlyFillsTheOutputIsKept) {
  Bytes stored(100, 'S');
  std::size_t produced = 0;
  // Bytes 12-4095 must come out as zeros rather than '#', and the stored chunk lands at 4096,
  // filling the 4196-byte output exactly.
  std::string out = Decompress(Join({Chunk(kRepeat, true), Chunk(stored, false)}), 4096 + 100, &produced);
  EXPECT_EQ(produced, 4196u);  // the short compressed chunk stands for a whole 4096-byte chunk
  EXPECT_EQ(out.substr(0, 12), "abcabcabcabc");
  EXPECT_EQ(out[12], '\0');
  EXPECT_EQ(out.substr(4096), std::string(100, 'S'));
}

TEST(Lznt1Test, StoredChunkTooLargeForTheRestStops) {
  std::size_t produced = 0;
  // The second stored chunk needs 10 bytes but only 5 are left, so none of it is copied.
  Decompress(Join({Chunk(Bytes(10, 'x'), false), Chunk(Bytes(10, 'y'), false)}), 15, &produced);
  EXPECT_EQ(produced, 10u);
}

TEST(Lznt1Test, OutputIsNeverOverrun) {
  // A reference of 4098 bytes into an output of 8: everything stops at the end.
  Bytes body{0x02, 'q', 0xFF, 0x0F};
  std::size_t produced = 0;
  EXPECT_EQ(Decompress(Chunk(body, true), 8, &produced), "qqqqqqqq");
  EXPECT_EQ(produced, 8u);
}

TEST(Lznt1Test, DamagedReferencesEndTheirChunk) {
  struct Case {
    const char* what;
    Bytes input;
    std::string expected;
  };
  // With two bytes out, token 0xF000 means displacement 16 and length 3, which points before the
  // start, so x, y, x is copied. Header 0xB000 has size field 0, and 0x3020 declares 33 bytes with
  // only 2 present.
  const std::vector<Case> cases = {
      {"reference before any byte", Chunk({0x01, 0x00, 0x00}, true), ""},
      {"reference cut by the chunk's end", Chunk({0x02, 'a', 0x00}, true), "a"},
      {"displacement before the chunk start copies from its first byte",
       Chunk({0x04, 'x', 'y', 0x00, 0xF0}, true), "xyxyx"},
      {"size field 0 ends the data", Join({Bytes{0x00, 0xB0, 'a'}, Chunk(Bytes(4, 'b'), false)}), ""},
      {"chunk longer than the input", Bytes{0x20, 0x30, 'a', 'b'}, ""},
      {"empty input", Bytes{}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Decompress(c.input, 64), c.expected) << c.what;
}

}  // namespace
