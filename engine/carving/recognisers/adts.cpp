// AAC in ADTS frames: each frame's header gives its length; frames are
// followed while they keep the first one's profile, sampling rate and
// channels, and at least 32 make a stream (a sync word alone proves little).
#include "engine/carving/recognisers/carved_content.h"
#include "engine/carving/recognisers/formats.h"

namespace {

constexpr std::uint32_t kFramesOfAStream = 32;
constexpr std::uint64_t kHeaderLength = 7;

struct ADTSFRAME {
  std::uint32_t format = 0;  // profile, sampling rate and channel bits
  std::uint64_t length = 0;  // 0 when no frame is there
};

ADTSFRAME FrameAt(CarvedContent& content, std::uint64_t offset) {
  ByteSpan h = content.Bytes(offset, kHeaderLength);
  if (h.empty() || h[0] != 0xFF || (h[1] & 0xF6) != 0xF0 || (h[2] >> 2 & 15) > 12) return {};
  std::uint64_t length = std::uint64_t{h[3] & 3U} << 11 | std::uint64_t{h[4]} << 3 | h[5] >> 5;
  if (length < kHeaderLength) return {};
  return {static_cast<std::uint32_t>(h[1]) << 16 | (h[2] & 0xFDU) << 8 | (h[3] & 0xC0U), length};
}

}  // namespace

RecogniserResult RecogniseAdts(CarvedContent& content) {
  ADTSFRAME first = FrameAt(content, 0);
  if (first.length == 0) return Rejected();
  std::uint64_t end = 0;
  std::uint32_t frames = 0;
  while (content.Running()) {
    ADTSFRAME frame = FrameAt(content, end);
    if (frame.length == 0 || frame.format != first.format || !content.Contains(end, frame.length)) break;
    end += frame.length;
    ++frames;
  }
  if (frames < kFramesOfAStream || !content.Running()) return Rejected();
  return Accepted(end);
}

namespace {
using namespace std::string_view_literals;
// MPEG-4 ADTS without CRC, AAC LC, at 48, 44.1, 32, 24, 22.05 and 16 kHz.
constexpr SignaturePattern kPatterns[] = {
    {"\xFF\xF1\x4C"sv, 0, "aac", "Audio"}, {"\xFF\xF1\x50"sv, 0, "aac", "Audio"},
    {"\xFF\xF1\x54"sv, 0, "aac", "Audio"}, {"\xFF\xF1\x58"sv, 0, "aac", "Audio"},
    {"\xFF\xF1\x5C"sv, 0, "aac", "Audio"}, {"\xFF\xF1\x60"sv, 0, "aac", "Audio"},
};
}  // namespace

extern const FormatDescriptor kAdtsFormat{1042, 4194304, kPatterns, RecogniseAdts};
