// Fujifilm RAF: a big-endian header whose directory at offset 84 gives the
// offset and length of the embedded JPEG, the CFA header and the CFA data;
// the file ends after the furthest of them.
#include <algorithm>

#include "engine/carving/recognisers/carved_content.h"
#include "engine/carving/recognisers/formats.h"

namespace {
constexpr std::uint64_t kDirectory = 84;
}  // namespace

RecogniserResult RecogniseFujiRaw(CarvedContent& content) {
  ByteSpan directory = content.Bytes(kDirectory, 24);
  if (directory.empty()) return Rejected();
  std::uint64_t end = 0;
  for (std::size_t part = 0; part < 24; part += 8) {
    std::uint64_t offset = Be32At(directory, part);
    std::uint64_t length = Be32At(directory, part + 4);
    if (length != 0 && offset < kDirectory + 24) return Rejected();
    end = std::max(end, offset + length);
  }
  return end != 0 ? Accepted(end) : Rejected();
}

namespace {
using namespace std::string_view_literals;
constexpr SignaturePattern kPatterns[] = {{"FUJIFILMCCD-RAW "sv, 0, "raf", "Camera Raw"}};
}  // namespace

extern const FormatDescriptor kFujiRawFormat{1060, 8388608, kPatterns, RecogniseFujiRaw};
