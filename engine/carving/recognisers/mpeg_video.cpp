// MPEG-1/2 video elementary streams: from the sequence header, start code by
// start code, to the sequence end code. A start code that no video stream
// holds (a pack or a system header of another file) ends the stream there; a
// stream that neither ends nor meets such a code within the bound is refused.
#include "engine/carving/recognisers/carved_content.h"
#include "engine/carving/recognisers/formats.h"
#include "engine/volume/engine_state.h"

namespace {

constexpr std::uint8_t kSequenceEnd = 0xB7;
constexpr std::uint64_t kLongestGap = 4 << 20;  // between two start codes
constexpr std::string_view kStartCode("\0\0\x01", 3);

// Codes a video stream holds: picture, slices, user data, sequence header, extension, group of pictures.
bool IsVideoCode(std::uint8_t code) {
  return code <= 0xAF || code == 0xB2 || code == 0xB3 || code == 0xB5 || code == 0xB8;
}

}  // namespace

RecogniserResult RecogniseMpegVideo(CarvedContent& content) {
  std::optional<std::uint16_t> size = content.Be16(4);
  if (!size || (*size >> 4) == 0 || content.Byte(7).value_or(0) >> 4 == 0) return Rejected();  // width, aspect
  std::uint64_t at = 4;
  std::uint64_t pictures = 0;
  while (Running()) {
    std::optional<std::uint64_t> code = content.Find(at, at + kLongestGap, kStartCode);
    if (!code) return Rejected();
    std::uint8_t value = content.Byte(*code + 3).value_or(0xFF);
    if (value == kSequenceEnd) return pictures != 0 ? AcceptedWhole(*code + 4) : Rejected();
    if (!IsVideoCode(value)) return pictures != 0 ? Accepted(*code) : Rejected();
    pictures += value == 0 ? 1 : 0;
    at = *code + 4;
  }
  return Rejected();
}

namespace {
using namespace std::string_view_literals;
constexpr SignaturePattern kPatterns[] = {{"\0\0\x01\xB3"sv, 0, "m2v", "Video"}};
}  // namespace

extern const FormatDescriptor kMpegVideoFormat{1053, 4194304, kPatterns, RecogniseMpegVideo};
