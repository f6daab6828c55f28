// MPEG program streams written with packs of one constant length (as DVD and
// most muxers do): the distance to the second pack start is taken as the pack
// length, and packs are followed while each starts with a pack start code,
// up to the program end code. Packs starting on a sector boundary are
// claimed, so the search does not walk the stream again from each of them.
#include <cstring>

#include "engine/carving/recognisers/carved_content.h"
#include "engine/carving/recognisers/claimed_sectors.h"
#include "engine/carving/recognisers/recognisers.h"
#include "engine/session/session.h"

namespace {

constexpr std::uint8_t kPackStart[4] = {0x00, 0x00, 0x01, 0xBA};
constexpr std::uint8_t kProgramEnd[4] = {0x00, 0x00, 0x01, 0xB9};
constexpr std::uint64_t kPackSearchSectors = 63;

bool CodeAt(CarvedContent& content, std::uint64_t offset, const std::uint8_t (&code)[4]) {
  ByteSpan bytes = content.Bytes(offset, 4);
  return !bytes.empty() && std::memcmp(bytes.data(), code, 4) == 0;
}

// Offset of the second pack start within the first 63 sectors; 0 when none.
std::uint64_t PackLength(CarvedContent& content) {
  std::uint64_t span = std::min<std::uint64_t>(kPackSearchSectors * content.BytesPerSector(), content.Available());
  ByteSpan bytes = content.Bytes(0, static_cast<std::size_t>(span));
  for (std::size_t i = 4; i + 4 <= bytes.size(); ++i) {
    if (std::memcmp(bytes.data() + i, kPackStart, 4) == 0) return i;
  }
  return 0;
}

}  // namespace

int RecogniseMpegProgram(std::uint64_t firstSector, FILESIGNATURE& record) {
  auto& claimed = ClaimedSectors().mpeg;
  if (claimed.contains(firstSector)) return 0;
  CarvedContent content(firstSector);
  if (!CodeAt(content, 0, kPackStart)) {
    SetMeasuredSize(record, 0, false);
    return 1;
  }
  std::uint64_t packLength = PackLength(content);
  if (packLength == 0) return 0;
  std::uint32_t sectorSize = content.BytesPerSector();
  std::uint64_t end = 0;
  bool programEnded = false;
  while (!programEnded && Running() && CodeAt(content, end, kPackStart)) {
    if (end % sectorSize == 0) claimed.insert(firstSector + end / sectorSize);
    programEnded = CodeAt(content, end + packLength - 4, kProgramEnd);
    end += packLength;
  }
  if (CodeAt(content, end, kProgramEnd)) end += 4;
  SetMeasuredSize(record, std::min(end, content.Available()), false);
  return 1;
}
