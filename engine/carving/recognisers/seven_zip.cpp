// 7-Zip: the signature header holds the offset and size of the header at the
// archive's end, guarded by a CRC; the archive ends behind that header.
#include <zlib.h>

#include "engine/carving/recognisers/carved_content.h"
#include "engine/carving/recognisers/formats.h"

namespace {

constexpr std::uint64_t kSignatureHeader = 32;

}  // namespace

RecogniserResult RecogniseSevenZip(CarvedContent& content) {
  ByteSpan header = content.Bytes(0, kSignatureHeader);
  if (header.empty() || header[6] != 0) return Rejected();
  std::uint32_t crc = static_cast<std::uint32_t>(crc32(0, header.data() + 12, 20));
  if (crc != Le32(header, 8)) return Rejected();
  std::uint64_t nextOffset = Le64(header, 12);
  std::uint64_t nextSize = Le64(header, 20);
  if (nextSize == 0 || nextOffset > content.Available() || nextSize > content.Available()) return Rejected();
  return Accepted(kSignatureHeader + nextOffset + nextSize);
}

namespace {
using namespace std::string_view_literals;
constexpr SignaturePattern kPatterns[] = {{"7z\xBC\xAF\x27\x1C"sv, 0, "7z", "Archives"}};
}  // namespace

extern const FormatDescriptor kSevenZipFormat{1012, 1048576, kPatterns, RecogniseSevenZip};
