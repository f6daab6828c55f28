/*
 * Maps catalogue type numbers to recogniser functions and writes measured lengths back into
 * signature records.
 */
#include <utility>

#include "engine/carving/recognisers/recognisers.h"

namespace {

// The one registration of every recogniser, keyed by the catalogue's type number.
constexpr std::pair<std::uint32_t, Recogniser> kRecognisers[] = {
    {4, RecogniseLengthAt4},
    {5, RecogniseCr2},
    {15, RecogniseNef},
    {18, RecogniseMpegProgram},
    {61, RecogniseMidi},
    {TYPE_MP3, RecogniseMp3},
    {63, RecogniseAtoms},
    {68, RecogniseWave},
    {142, RecogniseBmp},
    {161, RecogniseGif},
    {167, RecogniseJpeg},
    {185, RecognisePng},
    {203, RecogniseTiff},
    {207, RecogniseMrw},
    {208, RecogniseTiffLittleEndian},
    {235, RecogniseOleCompound},
    {291, RecogniseAtoms},
};

}  // namespace

// Linear scan that returns the first matching pair's function, or nullptr for a number with no
// entry.
Recogniser FindRecogniser(std::uint32_t typeNumber) {
  for (const auto& [number, recogniser] : kRecognisers) {
    if (number == typeNumber) return recogniser;
  }
  return nullptr;
}

void SetMeasuredSize(FILESIGNATURE& record, std::uint64_t length, bool withSkip) {
  // Lengths above 32 bits are clamped, e.g. 0x140000000 is stored as 0xFFFFFFFF.
  auto size = static_cast<std::uint32_t>(length > 0xFFFFFFFFULL ? 0xFFFFFFFFULL : length);
  record.foundSize = size;
  // Without withSkip, skipLength and skipFlag keep whatever the record held.
  if (withSkip) {
    record.skipLength = size;
    record.skipFlag = 1;
  }
}
