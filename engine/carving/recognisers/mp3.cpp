// MPEG audio streams, bare or behind one or more ID3v2 tags (and the zero
// padding some writers leave after each). Free-format streams, whose headers
// carry no bitrate, take their frame length from the distance to the second
// frame's header. Two frames of one stream must follow each other
// before the long walk starts, so a sector that merely begins with a frame
// sync costs a read or two; the walk then counts frames while they keep the
// first frame's version, layer and protection, and at least 40 make a stream.
// The tags behind the last frame (APE, Lyrics3, ID3v1) belong to the file.
// Frames starting on a sector boundary are claimed, so the search does not
// walk the same stream again from each of them.
#include "engine/carving/recognisers/carved_content.h"
#include "engine/carving/recognisers/claimed_sectors.h"
#include "engine/carving/recognisers/formats.h"
#include "engine/carving/recognisers/mp3_frame.h"
#include "engine/carving/recognisers/mp3_trailers.h"

namespace {

constexpr std::uint32_t kFramesOfAStream = 40;
constexpr std::uint64_t kId3HeaderLength = 10;
constexpr std::uint8_t kId3FooterFlag = 0x10;
constexpr std::uint64_t kLongestPadding = 1 << 20;
constexpr int kMostTags = 8;
constexpr std::uint8_t kLayerI = 3;
constexpr std::uint32_t kPaddingBit = 1U << 9;
// Sync, version, layer, protection, bitrate and sampling indices: the same in every frame of a free-format stream.
constexpr std::uint32_t kFreeStreamHeaderMask = 0xFFFFFC00;
constexpr std::size_t kShortestFreeFrame = 24;   // header and the shortest side information
constexpr std::size_t kLongestFreeFrame = 4608;  // Layer III at 640 kbit/s and 32 kHz is 2880 bytes

// Offset of the first byte behind an ID3v2 tag at offset and its padding; nullopt for a bad tag.
std::optional<std::uint64_t> SkipId3Tag(CarvedContent& content, std::uint64_t offset) {
  ByteSpan header = content.Bytes(offset, kId3HeaderLength);
  if (header.empty() || header[2] != '3' || header[3] < 2 || header[3] > 4) return std::nullopt;
  std::uint64_t size = 0;
  for (std::size_t i = 6; i < 10; ++i) {
    if (header[i] >= 0x80) return std::nullopt;
    size = size << 7 | header[i];
  }
  std::uint64_t end = offset + kId3HeaderLength + size + ((header[5] & kId3FooterFlag) != 0 ? kId3HeaderLength : 0);
  std::uint64_t limit = end + kLongestPadding;
  while (end < limit && content.Byte(end).value_or(1) == 0 && content.Running()) ++end;
  return end;
}

std::uint32_t PaddingOf(std::uint32_t header, const MP3FRAME& frame) {
  return (header & kPaddingBit) == 0 ? 0 : frame.layer == kLayerI ? 4 : 1;
}

// The frame at offset; a free-format frame is freeLength long plus its padding (0: not a free-format stream).
bool FrameAt(CarvedContent& content, std::uint64_t offset, std::uint32_t freeLength, MP3FRAME& frame) {
  std::optional<std::uint32_t> header = content.Be32(offset);
  if (!header || !ParseMp3Frame(*header, frame)) return false;
  if (frame.length == 0 && freeLength != 0) frame.length = freeLength + PaddingOf(*header, frame);
  return frame.length != 0;
}

// The unpadded frame length of a free-format stream whose first frame is at
// offset: the distance to the next header of the same stream; 0 when none follows.
std::uint32_t FreeFrameLength(CarvedContent& content, std::uint64_t offset, const MP3FRAME& first) {
  std::uint64_t span = std::min<std::uint64_t>(kLongestFreeFrame + 4, content.Available() - offset);
  ByteSpan bytes = content.Bytes(offset, static_cast<std::size_t>(span));
  if (bytes.size() < 4) return 0;
  std::uint32_t header = Be32At(bytes, 0);
  for (std::size_t at = kShortestFreeFrame; at + 4 <= bytes.size(); ++at) {
    if ((Be32At(bytes, at) & kFreeStreamHeaderMask) == (header & kFreeStreamHeaderMask)) {
      return static_cast<std::uint32_t>(at) - PaddingOf(header, first);
    }
  }
  return 0;
}

// Counts the frames from offset while they belong to the reference stream.
// Claims aligned frames when claim is set; end receives the offset after the
// last counted frame.
std::uint32_t CountFrames(CarvedContent& content, std::uint64_t offset, const MP3FRAME& reference,
                          std::uint32_t freeLength, std::uint32_t limit, bool claim, std::uint64_t& end) {
  std::uint32_t sectorSize = content.BytesPerSector();
  std::uint32_t count = 0;
  MP3FRAME frame;
  while (count < limit && content.Running() && FrameAt(content, offset, freeLength, frame) && SameStream(frame, reference)) {
    if (claim && offset % sectorSize == 0) content.Claimed().mp3.insert(content.FirstSector() + offset / sectorSize);
    ++count;
    offset += frame.length;
  }
  end = offset;
  return count;
}

}  // namespace

RecogniserResult RecogniseMp3(CarvedContent& content) {
  if (content.Claimed().mp3.contains(content.FirstSector())) return Rejected();
  std::uint64_t first = 0;
  for (int tags = 0; tags < kMostTags && content.Equals(first, "ID3", 3); ++tags) {
    std::optional<std::uint64_t> afterTag = SkipId3Tag(content, first);
    if (!afterTag) return Rejected();
    first = *afterTag;
  }
  MP3FRAME reference;
  std::optional<std::uint32_t> header = content.Be32(first);
  if (!header || !ParseMp3Frame(*header, reference)) return Rejected();
  std::uint32_t freeLength = reference.length == 0 ? FreeFrameLength(content, first, reference) : 0;
  std::uint64_t end = 0;
  if (CountFrames(content, first, reference, freeLength, 2, false, end) < 2) return Rejected();
  std::uint32_t frames = CountFrames(content, first, reference, freeLength, UINT32_MAX, true, end);
  if (frames < kFramesOfAStream || !content.Running()) return Rejected();
  return AcceptedWhole(EndOfTrailingTags(content, end));
}

namespace {
using namespace std::string_view_literals;
constexpr SignaturePattern kPatterns[] = {{"ID"sv, 0, "mp3", "Audio"}};
}  // namespace

extern const FormatDescriptor kMp3Format{TYPE_MP3, 4194304, kPatterns, RecogniseMp3};
