// FLAC: the metadata blocks up to the last, then the audio frames. Frames
// carry no length: a frame ends where the CRC-16 of its bytes is followed by
// that CRC, and, but for the last frame, by the next valid frame header. The
// stream ends with the frame that completes the sample count of its
// STREAMINFO block (or, when that count is unknown, the last frame found).
#include <algorithm>

#include "engine/carving/recognisers/carved_content.h"
#include "engine/carving/recognisers/flac_frame.h"
#include "engine/carving/recognisers/formats.h"

namespace {

constexpr std::uint8_t kLastBlock = 0x80;
constexpr std::uint32_t kMostBlocks = 1024;
constexpr std::uint64_t kLongestFrame = 1 << 24;

struct STREAMINFO {
  std::uint64_t minFrame = 0;
  std::uint64_t maxFrame = 0;
  std::uint64_t totalSamples = 0;  // 0 = unknown
};

// Offset of the first frame; nullopt when the metadata blocks do not hold.
std::optional<std::uint64_t> FirstFrame(CarvedContent& content, STREAMINFO& info) {
  ByteSpan first = content.Bytes(4, 4 + 34);
  if (first.empty() || (first[0] & 0x7F) != 0 || Be32At(first, 0) % 0x1000000 != 34) return std::nullopt;
  info.minFrame = Be32At(first, 4 + 4) >> 8;
  info.maxFrame = Be32At(first, 4 + 7) >> 8;
  info.totalSamples = std::uint64_t{first[4 + 13] & 15U} << 32 | Be32At(first, 4 + 14);
  std::uint64_t at = 4;
  for (std::uint32_t blocks = 0; blocks < kMostBlocks; ++blocks) {
    ByteSpan header = content.Bytes(at, 4);
    if (header.empty() || (header[0] & 0x7F) == 127) return std::nullopt;
    bool last = (header[0] & kLastBlock) != 0;
    at += 4 + (Be32At(header, 0) & 0xFFFFFF);
    if (last) return at;
  }
  return std::nullopt;
}

// End of the frame at offset; 0 when no end is found within the longest frame.
std::uint64_t FrameEnd(CarvedContent& content, std::uint64_t offset, const STREAMINFO& info, bool lastFrame) {
  std::uint64_t longest = info.maxFrame != 0 ? info.maxFrame : kLongestFrame;
  std::uint64_t shortest = std::max<std::uint64_t>(info.minFrame, 6);
  std::uint16_t crc = 0;
  for (std::uint64_t at = offset; at - offset < longest && content.Running(); ++at) {
    ByteSpan bytes = content.Bytes(at, 3);
    if (bytes.empty()) return 0;
    crc = Crc16Step(crc, bytes[0]);
    std::uint64_t end = at + 3;
    if (end - offset < shortest || Be16At(bytes, 1) != crc) continue;
    if (lastFrame || FlacFrameAt(content, end)) return end;
  }
  return 0;
}

}  // namespace

RecogniserResult RecogniseFlac(CarvedContent& content) {
  STREAMINFO info;
  std::optional<std::uint64_t> at = FirstFrame(content, info);
  if (!at) return Rejected();
  std::uint64_t samples = 0;
  std::uint64_t frames = 0;
  std::uint64_t end = *at;
  while (content.Running()) {
    std::optional<std::uint32_t> blockSize = FlacFrameAt(content, end);
    if (!blockSize) break;
    bool lastFrame = info.totalSamples != 0 && samples + *blockSize >= info.totalSamples;
    std::uint64_t next = FrameEnd(content, end, info, lastFrame);
    if (next == 0) break;
    end = next;
    samples += *blockSize;
    ++frames;
    if (lastFrame) break;
  }
  if (frames == 0 || !content.Running()) return Rejected();
  return Accepted(end);
}

namespace {
using namespace std::string_view_literals;
constexpr SignaturePattern kPatterns[] = {{"fLaC\0\0\0\x22"sv, 0, "flac", "Audio"},
                                          {"fLaC\x80\0\0\x22"sv, 0, "flac", "Audio"}};
}  // namespace

extern const FormatDescriptor kFlacFormat{1040, 4194304, kPatterns, RecogniseFlac};
