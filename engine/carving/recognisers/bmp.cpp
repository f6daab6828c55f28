// Windows bitmap: the file header's own size field is the length; where a
// writer left it 0, an uncompressed bitmap's pixel rows give it. "BM" is
// only two bytes, so one sector in 65536 of random data starts with it; the
// rest of the file header and the size of the info header that follows it
// must be those of a bitmap, or the find is no bitmap at all.
#include <array>

#include "engine/carving/recognisers/carved_content.h"
#include "engine/carving/recognisers/formats.h"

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

constexpr std::uint32_t kUncompressed = 0;
constexpr std::uint32_t kCoreHeaderSize = 12;

// Pixel offset + rows of an uncompressed bitmap, each padded to 4 bytes; 0 when not computable.
std::uint64_t SizeFromRows(CarvedContent& content, std::uint32_t pixelOffset, std::uint32_t infoSize) {
  if (infoSize == kCoreHeaderSize) return 0;
  ByteSpan info = content.Bytes(kFileHeaderSize, 20);
  if (info.empty() || Le32(info, 16) != kUncompressed) return 0;
  auto width = static_cast<std::int32_t>(Le32(info, 4));
  auto height = static_cast<std::int32_t>(Le32(info, 8));
  std::uint64_t bits = Le16(info, 14);
  if (width <= 0 || height == 0 || bits == 0) return 0;
  std::uint64_t rows = height < 0 ? 0 - static_cast<std::int64_t>(height) : height;
  return pixelOffset + (static_cast<std::uint64_t>(width) * bits + 31) / 32 * 4 * rows;
}

}  // namespace

RecogniserResult RecogniseBmp(CarvedContent& content) {
  ByteSpan header = content.Bytes(0, kFileHeaderSize + 4);
  if (header.empty() || !PlausibleHeader(header)) return Rejected();
  std::uint64_t size = Le32(header, 2);
  if (size == 0) size = SizeFromRows(content, Le32(header, 10), Le32(header, 14));
  return size != 0 ? Accepted(size) : Rejected();
}

namespace {
using namespace std::string_view_literals;
constexpr SignaturePattern kPatterns[] = {{"BM"sv, 0, "bmp", "Graphics"}};
}  // namespace

extern const FormatDescriptor kBmpFormat{142, 1048576, kPatterns, RecogniseBmp};
