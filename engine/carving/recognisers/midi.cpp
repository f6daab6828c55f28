// Standard MIDI File: the header and track chunks are summed while their
// tags say MThd or MTrk. The length carries two bytes beyond the chunks.
#include <algorithm>

#include "engine/carving/recognisers/carved_content.h"
#include "engine/carving/recognisers/recognisers.h"
#include "engine/session/session.h"

int RecogniseMidi(std::uint64_t firstSector, FILESIGNATURE& record) {
  CarvedContent content(firstSector);
  std::uint64_t sum = 0;
  while (Running()) {
    ByteSpan header = content.Bytes(sum, 8);
    if (header.empty()) break;
    bool chunk = std::equal(header.begin(), header.begin() + 4, "MThd") ||
                 std::equal(header.begin(), header.begin() + 4, "MTrk");
    if (!chunk) break;
    sum += std::uint64_t{Be32At(header, 4)} + 8;  // at least 8: the walk always advances
  }
  SetMeasuredSize(record, std::min(sum + 2, content.Available()), true);
  return 1;
}
