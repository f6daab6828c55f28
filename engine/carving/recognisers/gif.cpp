// GIF87a/GIF89a: the blocks are walked up to the trailer; at least one image
// must be among them. A byte that
// introduces no block ends the file there. Single padding zeros are stepped
// over, but a run of zeros as long as a sector ends the file where the run
// starts: a GIF cut short in front of zeroed free space would otherwise be
// measured up to the end of the disk.
#include "engine/carving/recognisers/carved_content.h"
#include "engine/carving/recognisers/formats.h"

namespace {

constexpr std::uint8_t kTrailer = 0x3B;
constexpr std::uint8_t kExtension = 0x21;
constexpr std::uint8_t kImageDescriptor = 0x2C;

std::uint64_t ColourTableSize(std::uint8_t flags) {
  return (flags & 0x80) != 0 ? 3ULL << ((flags & 7) + 1) : 0;
}

// Steps over data sub-blocks up to and including the zero terminator; false
// when the source ends first.
bool SkipSubBlocks(CarvedContent& content, std::uint64_t& offset) {
  while (content.Running()) {
    std::optional<std::uint8_t> size = content.Byte(offset);
    if (!size) return false;
    offset += 1 + *size;
    if (*size == 0) return true;
  }
  return false;
}

bool ZeroRunFillsSector(CarvedContent& content, std::uint64_t offset) {
  ByteSpan run = content.Bytes(offset, content.BytesPerSector());
  if (run.empty()) return false;
  for (std::uint8_t byte : run) {
    if (byte != 0) return false;
  }
  return true;
}

}  // namespace

RecogniserResult RecogniseGif(CarvedContent& content) {
  std::uint64_t offset = 13 + ColourTableSize(content.Byte(10).value_or(0));
  std::uint64_t images = 0;
  for (;;) {
    std::optional<std::uint8_t> block = content.Byte(offset);
    if (!block || !content.Running()) break;
    if (*block == kTrailer) {
      offset += 1;
      break;
    }
    if (*block == 0x00) {
      if (ZeroRunFillsSector(content, offset)) break;
      offset += 1;
    } else if (*block == kExtension) {
      offset += 2;
      if (!SkipSubBlocks(content, offset)) break;
    } else if (*block == kImageDescriptor) {
      std::uint8_t flags = content.Byte(offset + 9).value_or(0);
      offset += 10 + ColourTableSize(flags) + 1;
      if (!SkipSubBlocks(content, offset)) break;
      ++images;
    } else {
      break;
    }
  }
  // Text that merely mentions "GIF89a" holds no image.
  if (images == 0 || !content.Running()) return Rejected();
  return Accepted(std::min(offset, content.Available()));
}

namespace {
using namespace std::string_view_literals;
constexpr SignaturePattern kPatterns[] = {{"GIF87a"sv, 0, "gif", "Graphics"}, {"GIF89a"sv, 0, "gif", "Graphics"}};
}  // namespace

extern const FormatDescriptor kGifFormat{161, 1048576, kPatterns, RecogniseGif};
