#include "engine/carving/recognisers/mp3_trailers.h"

#include <cstring>

#include "engine/carving/recognisers/carved_content.h"

namespace {

constexpr std::uint64_t kId3v1Length = 128;
constexpr std::uint64_t kApeHeaderLength = 32;
constexpr std::uint32_t kApeHasHeader = 1U << 31;
constexpr std::uint32_t kApeLongestTag = 16U << 20;
constexpr std::size_t kLyrics1Longest = 5100 + 20;  // text, LYRICSBEGIN and LYRICSEND
constexpr std::size_t kLyrics2Longest = 1000000 + 15;

constexpr std::uint32_t kApeMostItems = 1024;
constexpr std::size_t kApeLongestKey = 255;

// Offset past the NUL ending an item key of printable ASCII at offset; 0 when there is none.
std::uint64_t ApeKeyEnd(CarvedContent& content, std::uint64_t offset) {
  for (std::size_t i = 0; i <= kApeLongestKey; ++i) {
    std::optional<std::uint8_t> c = content.Byte(offset + i);
    if (!c) return 0;
    if (*c == 0) return i >= 2 ? offset + i + 1 : 0;
    if (*c < 0x20 || *c > 0x7E) return 0;
  }
  return 0;
}

// An APE tag without a header: its items are walked up to the footer, whose
// size (items and footer) must agree with the walk.
std::uint64_t HeaderlessApeLength(CarvedContent& content, std::uint64_t offset) {
  std::uint64_t at = offset;
  for (std::uint32_t items = 0; items < kApeMostItems && at - offset <= kApeLongestTag; ++items) {
    if (content.Equals(at, "APETAGEX", 8)) {
      std::uint32_t size = content.Le32(at + 12).value_or(0);
      return size == at - offset + kApeHeaderLength ? size : 0;
    }
    std::optional<std::uint32_t> valueLength = content.Le32(at);
    std::uint64_t keyEnd = ApeKeyEnd(content, at + 8);
    if (!valueLength || keyEnd == 0 || *valueLength > kApeLongestTag) return 0;
    at = keyEnd + *valueLength;
  }
  return 0;
}

// An APE tag at offset: header (when it has one), items and footer.
std::uint64_t ApeTagLength(CarvedContent& content, std::uint64_t offset) {
  if (!content.Equals(offset, "APETAGEX", 8)) return HeaderlessApeLength(content, offset);
  std::uint32_t size = content.Le32(offset + 12).value_or(0);
  std::uint32_t flags = content.Le32(offset + 20).value_or(0);
  if (size < kApeHeaderLength || size > kApeLongestTag || (flags & kApeHasHeader) == 0) return 0;
  return size + kApeHeaderLength;
}

// Lyrics3: "LYRICSBEGIN" up to "LYRICSEND" (version 1) or a six-digit size and "LYRICS200" (version 2).
std::uint64_t LyricsLength(CarvedContent& content, std::uint64_t offset) {
  if (!content.Equals(offset, "LYRICSBEGIN", 11)) return 0;
  std::uint64_t span = std::min<std::uint64_t>(kLyrics2Longest, content.Available() - offset);
  ByteSpan text = content.Bytes(offset, static_cast<std::size_t>(span));
  for (std::size_t at = 11; at + 9 <= text.size(); ++at) {
    if (text[at] != 'L' || text[at + 1] != 'Y') continue;
    if (std::memcmp(text.data() + at, "LYRICSEND", 9) == 0 && at <= kLyrics1Longest) return at + 9;
    if (std::memcmp(text.data() + at, "LYRICS200", 9) == 0 && at >= 6) return at + 9;
  }
  return 0;
}

}  // namespace

std::uint64_t EndOfTrailingTags(CarvedContent& content, std::uint64_t end) {
  // Each kind is taken at most once, in the order APE, Lyrics3, ID3v1 or Lyrics3, APE, ID3v1.
  bool ape = false;
  bool lyrics = false;
  for (int round = 0; round < 2; ++round) {
    std::uint64_t length = ape ? 0 : ApeTagLength(content, end);
    if (length != 0 && content.Contains(end, length)) {
      end += length;
      ape = true;
      continue;
    }
    length = lyrics ? 0 : LyricsLength(content, end);
    if (length != 0) {
      end += length;
      lyrics = true;
    }
  }
  if (content.Equals(end, "TAG", 3) && content.Contains(end, kId3v1Length)) end += kId3v1Length;
  return end;
}
