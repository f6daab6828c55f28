// MPEG program streams (MPEG-1 and MPEG-2, DVD VOB): packs and the packets
// inside them are walked by their own lengths, whatever their order or size,
// up to the program end code. A pack whose system clock goes back in time
// starts another recording, so two streams laid end to end are told apart.
// Without the end code the stream ends after its last packet; a pack cut off
// by the end of the source is left out, so the find ends on a whole pack.
// Pack headers starting on a sector boundary are
// claimed, so the search does not walk the stream again from each of them.
#include "engine/carving/recognisers/carved_content.h"
#include "engine/carving/recognisers/claimed_sectors.h"
#include "engine/carving/recognisers/formats.h"

namespace {

constexpr std::uint8_t kPackStart = 0xBA;
constexpr std::uint8_t kProgramEnd = 0xB9;
constexpr std::uint8_t kFirstPacketStream = 0xBB;  // system header and every PES stream id from here on
constexpr std::uint64_t kMpeg1PackHeader = 12;
constexpr std::uint64_t kMpeg2PackHeader = 14;

struct PACKHEADER {
  std::uint64_t length = 0;  // 0 when there is no pack header
  std::uint64_t clock = 0;   // the 33-bit system clock reference
};

PACKHEADER ReadPackHeader(CarvedContent& content, std::uint64_t offset) {
  ByteSpan header = content.Bytes(offset, kMpeg2PackHeader);
  if (header.empty()) header = content.Bytes(offset, kMpeg1PackHeader);
  if (header.empty()) return {};
  std::uint64_t b4 = header[4], b5 = header[5], b6 = header[6], b7 = header[7], b8 = header[8];
  if ((b4 & 0xC0) == 0x40 && header.size() == kMpeg2PackHeader) {
    std::uint64_t clock = (b4 >> 3 & 7) << 30 | (b4 & 3) << 28 | b5 << 20 | (b6 >> 3) << 15 | (b6 & 3) << 13 |
                          b7 << 5 | b8 >> 3;
    return {kMpeg2PackHeader + (header[13] & 7), clock};
  }
  if ((b4 & 0xF0) == 0x20) {
    return {kMpeg1PackHeader, (b4 >> 1 & 7) << 30 | b5 << 22 | (b6 >> 1) << 15 | b7 << 7 | b8 >> 1};
  }
  return {};
}

}  // namespace

RecogniserResult RecogniseMpegProgram(CarvedContent& content) {
  auto& claimed = content.Claimed().mpeg;
  if (claimed.contains(content.FirstSector())) return Rejected();
  std::uint32_t sectorSize = content.BytesPerSector();
  std::uint64_t end = 0;
  std::uint64_t packs = 0;
  std::uint64_t clock = 0;
  std::uint64_t packStart = 0;
  bool ended = false;
  while (!ended && content.Running()) {
    ByteSpan code = content.Bytes(end, 6);
    if (code.empty() || code[0] != 0 || code[1] != 0 || code[2] != 1) break;
    std::uint64_t length = 0;
    if (code[3] == kPackStart) {
      PACKHEADER pack = ReadPackHeader(content, end);
      if (packs != 0 && pack.clock < clock) break;
      clock = pack.clock;
      packStart = end;
      length = pack.length;
      if (length != 0 && end % sectorSize == 0) claimed.insert(content.FirstSector() + end / sectorSize);
      packs += length != 0 ? 1 : 0;
    } else if (code[3] == kProgramEnd) {
      length = 4;
      ended = true;
    } else if (code[3] >= kFirstPacketStream) {
      length = 6 + Be16At(code, 4);
    }
    if (length == 0) break;
    end += length;
  }
  if (end > content.Available()) {
    end = packStart;
    packs -= packs != 0 ? 1 : 0;
  }
  if (packs < 2 || !content.Running()) return Rejected();
  return Accepted(end);
}

namespace {
using namespace std::string_view_literals;
constexpr SignaturePattern kPatterns[] = {{"\0\0\x01\xBA"sv, 0, "mpg", "Video"}};
}  // namespace

extern const FormatDescriptor kMpegProgramFormat{18, 4194304, kPatterns, RecogniseMpegProgram};
