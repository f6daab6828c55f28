// Windows icons and cursors: a directory of 16-byte entries, each giving its
// image's length and offset; the file ends after the furthest image. The
// entries must be plausible (reserved byte zero, known bit depths, images
// behind the directory), since four bytes "00 00 01 00" prove little.
#include <algorithm>

#include "engine/carving/recognisers/carved_content.h"
#include "engine/carving/recognisers/formats.h"

namespace {

constexpr std::uint64_t kHeader = 6;
constexpr std::uint64_t kEntry = 16;
constexpr std::uint32_t kLargestImage = 16 << 20;

bool KnownDepth(std::uint16_t bits) {
  return bits == 0 || bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

}  // namespace

RecogniserResult RecogniseIco(CarvedContent& content) {
  std::optional<std::uint16_t> type = content.Le16(2);
  std::optional<std::uint16_t> count = content.Le16(4);
  if (!type || !count || *count == 0 || *count > 256) return Rejected();
  ByteSpan entries = content.Bytes(kHeader, *count * kEntry);
  if (entries.empty()) return Rejected();
  std::uint64_t directoryEnd = kHeader + *count * kEntry;
  std::uint64_t end = 0;
  for (std::size_t i = 0; i < *count; ++i) {
    ByteSpan entry = entries.subspan(i * kEntry, kEntry);
    std::uint32_t size = Le32(entry, 8);
    std::uint32_t offset = Le32(entry, 12);
    bool icon = *type == 1;
    if (entry[3] != 0 || size == 0 || size > kLargestImage || offset < directoryEnd) return Rejected();
    if (icon && (Le16(entry, 4) > 1 || !KnownDepth(Le16(entry, 6)))) return Rejected();
    end = std::max<std::uint64_t>(end, std::uint64_t{offset} + size);
  }
  return Accepted(end);
}

namespace {
using namespace std::string_view_literals;
constexpr SignaturePattern kPatterns[] = {{"\0\0\x01\0"sv, 0, "ico", "Graphics"},
                                          {"\0\0\x02\0"sv, 0, "cur", "Graphics"}};
}  // namespace

extern const FormatDescriptor kIcoFormat{1031, 16384, kPatterns, RecogniseIco};
