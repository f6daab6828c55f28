// MPEG audio streams, bare, behind an ID3v2 tag, or inside a wave file whose
// format tag says MPEG layer 3. Two frames of one stream must follow each
// other before the long walk starts, so a sector that merely begins with a
// frame sync costs a read or two; the walk then counts frames while they keep
// the first frame's version, layer and protection, and at least 40 make a
// stream. Frames starting on a sector boundary are claimed, so the search
// does not walk the same stream again from each of them.
#include <cstring>

#include "engine/carving/recognisers/carved_content.h"
#include "engine/carving/recognisers/claimed_sectors.h"
#include "engine/carving/recognisers/mp3_frame.h"
#include "engine/carving/recognisers/recognisers.h"
#include "engine/session/session.h"

namespace {

constexpr std::uint16_t kFormatMpegLayer3 = 0x0055;
constexpr std::uint32_t kFramesOfAStream = 40;
constexpr std::uint64_t kLongestLength = 0xFFFFFFFFULL;

// Offset of the first frame behind an ID3v2 tag at 0; nullopt for a bad tag.
std::optional<std::uint64_t> SkipId3Tag(ByteSpan sector) {
  if (sector[2] != '3') return std::nullopt;
  std::uint64_t size = 0;
  for (std::size_t i = 6; i < 10; ++i) {
    if (sector[i] >= 0x80) return std::nullopt;
    size = size << 7 | sector[i];
  }
  return 10 + size;
}

// Content offset of the first data byte of the wave file starting at riff;
// the chunk headers in front of the data chunk must end before limit.
std::optional<std::uint64_t> WaveDataStart(CarvedContent& content, std::uint64_t riff, std::uint64_t limit) {
  if (content.Le16(riff + 20).value_or(0) != kFormatMpegLayer3) return std::nullopt;
  std::uint64_t chunk = riff + 12;
  do {
    std::optional<std::uint32_t> size = content.Le32(chunk + 4);
    if (!size) return std::nullopt;
    chunk += 8 + std::uint64_t{*size};
    if (chunk > limit) return std::nullopt;
  } while (!content.Equals(chunk, "data", 4));
  return chunk + 8;
}

// Offset of the first frame, after any tag and wave header; nullopt to reject.
std::optional<std::uint64_t> FirstFrameOffset(CarvedContent& content, std::uint64_t firstSector) {
  ByteSpan sector = content.Bytes(0, 10);
  if (sector.empty()) return std::nullopt;
  std::uint32_t sectorSize = content.BytesPerSector();
  std::uint64_t start = 0;
  if (sector[0] == 'I' && sector[1] == 'D') {
    std::optional<std::uint64_t> afterTag = SkipId3Tag(sector);
    if (!afterTag) return std::nullopt;
    start = *afterTag;
  } else if (std::memcmp(sector.data(), "RIFF", 4) == 0) {
    std::optional<std::uint64_t> data = WaveDataStart(content, 0, sectorSize - 9);
    if (!data) return std::nullopt;
    ClaimedSectors().mp3.insert(firstSector);
    start = *data;
  }
  if (!content.Equals(start, "RIFF", 4)) return start;
  std::uint64_t sectorStart = start - start % sectorSize;
  if (start == sectorStart && content.Le16(start + 20).value_or(0) == kFormatMpegLayer3) {
    ClaimedSectors().mp3.insert(firstSector + start / sectorSize);
  }
  return WaveDataStart(content, start, sectorStart + 2 * sectorSize - 9);
}

bool FrameAt(CarvedContent& content, std::uint64_t offset, MP3FRAME& frame) {
  std::optional<std::uint32_t> header = content.Be32(offset);
  return header && ParseMp3Frame(*header, frame) && frame.length != 0;
}

// Counts the frames from offset while they belong to the reference stream; a
// frame of another stream is counted and ends the count. Claims aligned frames
// when claim is set; end receives the offset after the last counted frame.
std::uint32_t CountFrames(CarvedContent& content, std::uint64_t offset, const MP3FRAME& reference,
                          std::uint32_t limit, bool claim, std::uint64_t& end) {
  std::uint32_t sectorSize = content.BytesPerSector();
  std::uint32_t count = 0;
  MP3FRAME frame = reference;
  while (SameStream(frame, reference) && count < limit && Running() && offset <= kLongestLength) {
    if (!FrameAt(content, offset, frame)) break;
    if (claim && offset % sectorSize == 0) ClaimedSectors().mp3.insert(content.FirstSector() + offset / sectorSize);
    ++count;
    offset += frame.length;
  }
  end = offset;
  return count;
}

}  // namespace

int RecogniseMp3(std::uint64_t firstSector, FILESIGNATURE& record) {
  if (ClaimedSectors().mp3.contains(firstSector)) return 0;
  CarvedContent content(firstSector);
  std::optional<std::uint64_t> first = FirstFrameOffset(content, firstSector);
  if (!first) return 0;
  MP3FRAME reference;
  std::optional<std::uint32_t> header = content.Be32(*first);
  if (!header || !ParseMp3Frame(*header, reference)) return 0;
  std::uint64_t end = 0;
  if (CountFrames(content, *first, reference, 2, false, end) < 2) return 0;
  std::uint32_t frames = CountFrames(content, *first, reference, UINT32_MAX, true, end);
  if (frames < kFramesOfAStream) return 0;
  SetMeasuredSize(record, end, true);
  return 1;
}
