// xz: one stream, measured by decoding it to its footer with liblzma.
#include "engine/carving/recognisers/carved_content.h"
#include "engine/carving/recognisers/compressed_stream.h"
#include "engine/carving/recognisers/formats.h"

RecogniserResult RecogniseXz(CarvedContent& content) {
  std::optional<std::uint64_t> length = XzStreamLength(content, 0);
  return length ? Accepted(*length) : Rejected();
}

namespace {
using namespace std::string_view_literals;
constexpr SignaturePattern kPatterns[] = {{"\xFD" "7zXZ\0"sv, 0, "xz", "Archives"}};
}  // namespace

extern const FormatDescriptor kXzFormat{1015, 1048576, kPatterns, RecogniseXz};
