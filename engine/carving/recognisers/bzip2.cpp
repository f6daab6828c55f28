// bzip2: one stream, measured by decoding it to its end marker with libbz2.
#include "engine/carving/recognisers/carved_content.h"
#include "engine/carving/recognisers/compressed_stream.h"
#include "engine/carving/recognisers/formats.h"

RecogniserResult RecogniseBzip2(CarvedContent& content) {
  std::optional<std::uint64_t> length = Bzip2StreamLength(content, 0);
  return length ? Accepted(*length) : Rejected();
}

namespace {
using namespace std::string_view_literals;
// "BZh", the block size digit, and the first block's magic number.
constexpr SignaturePattern kPatterns[] = {
    {"BZh11AY&SY"sv, 0, "bz2", "Archives"}, {"BZh21AY&SY"sv, 0, "bz2", "Archives"},
    {"BZh31AY&SY"sv, 0, "bz2", "Archives"}, {"BZh41AY&SY"sv, 0, "bz2", "Archives"},
    {"BZh51AY&SY"sv, 0, "bz2", "Archives"}, {"BZh61AY&SY"sv, 0, "bz2", "Archives"},
    {"BZh71AY&SY"sv, 0, "bz2", "Archives"}, {"BZh81AY&SY"sv, 0, "bz2", "Archives"},
    {"BZh91AY&SY"sv, 0, "bz2", "Archives"},
};
}  // namespace

extern const FormatDescriptor kBzip2Format{1014, 1048576, kPatterns, RecogniseBzip2};
