// Minolta raw: the MRM block, then the raw image whose size follows from the
// sensor height, width and bits per sample in the header.
#include "engine/carving/recognisers/carved_content.h"
#include "engine/carving/recognisers/recognisers.h"

int RecogniseMrw(std::uint64_t firstSector, FILESIGNATURE& record) {
  CarvedContent content(firstSector);
  std::uint64_t blockLength = content.Be32(4).value_or(0);
  std::uint64_t height = content.Be16(24).value_or(0);
  std::uint64_t width = content.Be16(26).value_or(0);
  std::uint64_t bits = content.Byte(32).value_or(0);
  // 64-bit arithmetic: the product of three header fields must not wrap into a small size.
  SetMeasuredSize(record, blockLength + 8 + (height * width * bits + 7) / 8, false);
  return 1;
}
