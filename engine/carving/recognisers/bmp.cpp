// Windows bitmap: the file header's own size field is the length.
#include "engine/carving/recognisers/carved_content.h"
#include "engine/carving/recognisers/recognisers.h"

int RecogniseBmp(std::uint64_t firstSector, FILESIGNATURE& record) {
  CarvedContent content(firstSector);
  SetMeasuredSize(record, content.Le32(2).value_or(0), false);
  return 1;
}
