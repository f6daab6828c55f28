// RIFF WAVE: the RIFF size plus its 8-byte header; a wave file holding MPEG
// layer 3 data is measured by its frames instead.
#include "engine/carving/recognisers/carved_content.h"
#include "engine/carving/recognisers/recognisers.h"

namespace {
constexpr std::uint16_t kFormatMpegLayer3 = 0x0055;
}

int RecogniseWave(std::uint64_t firstSector, FILESIGNATURE& record) {
  CarvedContent content(firstSector);
  if (!content.Equals(8, "WAVE", 4)) return 0;
  if (content.Le16(20).value_or(0) == kFormatMpegLayer3) return RecogniseMp3(firstSector, record);
  SetMeasuredSize(record, std::uint64_t{content.Le32(4).value_or(0)} + 8, false);
  return 1;
}
