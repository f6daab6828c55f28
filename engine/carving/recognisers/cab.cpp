// Microsoft Cabinet: the header's cabinet size, with its reserved fields zero
// and its version 1.3.
#include "engine/carving/recognisers/carved_content.h"
#include "engine/carving/recognisers/formats.h"

RecogniserResult RecogniseCab(CarvedContent& content) {
  ByteSpan header = content.Bytes(0, 36);
  if (header.empty() || Le32(header, 12) != 0 || Le32(header, 20) != 0) return Rejected();
  if (header[24] != 3 || header[25] != 1) return Rejected();
  std::uint32_t size = Le32(header, 8);
  if (size < 36) return Rejected();
  return Accepted(size);
}

namespace {
using namespace std::string_view_literals;
constexpr SignaturePattern kPatterns[] = {{"MSCF\0\0\0\0"sv, 0, "cab", "Archives"}};
}  // namespace

extern const FormatDescriptor kCabFormat{1017, 1048576, kPatterns, RecogniseCab};
