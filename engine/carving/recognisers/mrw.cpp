// Minolta raw: the MRM block, then the raw image whose size follows from the
// sensor height, width and bits per sample in the header.
#include "engine/carving/recognisers/carved_content.h"
#include "engine/carving/recognisers/formats.h"

RecogniserResult RecogniseMrw(CarvedContent& content) {
  std::uint64_t blockLength = content.Be32(4).value_or(0);
  std::uint64_t height = content.Be16(24).value_or(0);
  std::uint64_t width = content.Be16(26).value_or(0);
  std::uint64_t bits = content.Byte(32).value_or(0);
  // 64-bit arithmetic: the product of three header fields must not wrap into a small size.
  return Accepted(blockLength + 8 + (height * width * bits + 7) / 8);
}

namespace {
using namespace std::string_view_literals;
constexpr SignaturePattern kPatterns[] = {{"\0MRM"sv, 0, "mrw", "Camera Raw"}};
}  // namespace

extern const FormatDescriptor kMrwFormat{207, 8388608, kPatterns, RecogniseMrw};
