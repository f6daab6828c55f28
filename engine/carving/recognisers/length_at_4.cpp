// Formats that store their length at offset 4 (RIFF containers such as AVI):
// that length plus 2048 bytes of slack for trailing index data.
#include "engine/carving/recognisers/carved_content.h"
#include "engine/carving/recognisers/recognisers.h"

int RecogniseLengthAt4(std::uint64_t firstSector, FILESIGNATURE& record) {
  CarvedContent content(firstSector);
  SetMeasuredSize(record, std::uint64_t{content.Le32(4).value_or(0)} + 2048, false);
  return 1;
}
