// Windows bitmap: the file header's own size field is the length. "BM" is
// only two bytes, so one sector in 65536 of random data starts with it; the
// rest of the file header and the size of the info header that follows it
// must be those of a bitmap, or the find is no bitmap at all.
#include <array>

#include "engine/carving/recognisers/carved_content.h"
#include "engine/carving/recognisers/recognisers.h"

namespace {

constexpr std::size_t kFileHeaderSize = 14;
// Info header sizes: OS/2 core, Windows 3 info, the two Adobe variants, OS/2 2, version 4, version 5.
constexpr std::array<std::uint32_t, 7> kInfoHeaderSizes = {12, 40, 52, 56, 64, 108, 124};

bool PlausibleHeader(ByteSpan header) {
  std::uint32_t fileSize = Le32(header, 2);
  std::uint32_t reserved = Le32(header, 6);
  std::uint32_t pixelOffset = Le32(header, 10);
  std::uint32_t infoSize = Le32(header, 14);
  bool knownInfo = false;
  for (std::uint32_t size : kInfoHeaderSizes) knownInfo = knownInfo || size == infoSize;
  if (reserved != 0 || !knownInfo || pixelOffset < kFileHeaderSize + infoSize) return false;
  return fileSize == 0 || fileSize >= pixelOffset;
}

}  // namespace

int RecogniseBmp(std::uint64_t firstSector, FILESIGNATURE& record) {
  CarvedContent content(firstSector);
  ByteSpan header = content.Bytes(0, kFileHeaderSize + 4);
  if (header.empty() || !PlausibleHeader(header)) return 0;
  SetMeasuredSize(record, Le32(header, 2), false);
  return 1;
}
