// JPEG. The marker segments are walked up to the start of scan, which must
// follow a frame header (baseline, progressive or lossless); the end-of-image marker
// is then searched in 64-sector windows that overlap by one sector, so a
// marker split across two windows is still seen. The search range is an
// estimate from the frame's width and height; without an EOI inside it the
// estimate itself is the length.
#include <algorithm>

#include "engine/carving/recognisers/carved_content.h"
#include "engine/carving/recognisers/formats.h"

namespace {

constexpr std::uint8_t kStartOfScan = 0xDA;
constexpr std::uint8_t kSmallestSegment = 2;  // a segment's length counts its own two bytes

// SOF0 to SOF15 less DHT (C4), JPG (C8) and DAC (CC), which share the range.
bool IsFrameHeader(std::uint8_t marker) {
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}
constexpr std::uint64_t kWindowStep = 63;

struct ScanStart {
  bool valid = false;
  std::uint64_t position = 0;  // first byte of the entropy-coded data (or where the walk stopped)
  std::uint64_t width = 0;
  std::uint64_t height = 0;
};

bool IsMarker(ByteSpan bytes) { return bytes[0] == 0xFF && bytes[1] != 0x00 && bytes[1] != 0xFF; }

ScanStart WalkMarkers(CarvedContent& content) {
  ScanStart scan;
  ByteSpan first = content.Bytes(0, 11);
  if (first.empty() || !IsMarker(first.subspan(2))) return scan;
  std::uint64_t position = 2;
  std::uint64_t length = Be16At(first, 4);
  bool frameSeen = IsFrameHeader(first[3]);
  if (frameSeen) {
    scan.height = Be16At(first, 7);
    scan.width = Be16At(first, 9);
  }
  for (;;) {
    if (length < kSmallestSegment || !content.Running()) return scan;
    std::uint64_t next = position + length + 2;  // always beyond position: the walk advances
    ByteSpan marker = content.Bytes(next, 9);
    if (marker.empty() || !IsMarker(marker)) return scan;
    if (marker[1] == kStartOfScan) {
      if (!frameSeen) return scan;
      position = next + Be16At(marker, 2) + 2;
      break;
    }
    if (IsFrameHeader(marker[1])) {
      scan.height = Be16At(marker, 5);
      scan.width = Be16At(marker, 7);
      frameSeen = true;
    }
    position = next;
    length = Be16At(marker, 2);
  }
  scan.valid = true;
  scan.position = position;
  return scan;
}

// Content offset just past the first FF D9 at or after from within [from, limit); 0 when none.
std::uint64_t FindEndOfImage(CarvedContent& content, std::uint64_t from, std::uint64_t limit) {
  std::uint32_t sectorSize = content.BytesPerSector();
  std::uint64_t windowStart = from - from % sectorSize;
  std::size_t skip = static_cast<std::size_t>(from - windowStart);
  while (windowStart < limit && content.Running()) {
    std::uint64_t wanted = std::min<std::uint64_t>((kWindowStep + 1) * sectorSize, content.Available() - windowStart);
    ByteSpan window = content.Bytes(windowStart, static_cast<std::size_t>(wanted));
    if (window.size() < 2) return 0;
    for (std::size_t m = skip; m + 1 < window.size(); ++m) {
      if (window[m] == 0xFF && window[m + 1] == 0xD9) return windowStart + m + 2;
    }
    skip = 0;
    windowStart += kWindowStep * sectorSize;
  }
  return 0;
}

}  // namespace

RecogniserResult RecogniseJpeg(CarvedContent& content) {
  ScanStart scan = WalkMarkers(content);
  if (!scan.valid) return Rejected();
  std::uint32_t sectorSize = content.BytesPerSector();
  std::uint64_t scanSector = scan.position / sectorSize;
  std::uint64_t estimate = scan.width * scan.height * 3 / 2 / sectorSize;  // sectors
  std::uint64_t searchEnd = (scanSector + estimate * 3 / 4 + kWindowStep) * sectorSize;
  searchEnd = std::min(searchEnd, content.Available());
  if (scan.position < content.Available()) {
    std::uint64_t end = FindEndOfImage(content, scan.position, searchEnd);
    if (end != 0) return Accepted(end);
  }
  std::uint64_t guess = (scanSector + estimate) * sectorSize;
  return Accepted(std::min(guess, content.Available()));
}

namespace {
using namespace std::string_view_literals;
constexpr SignaturePattern kPatterns[] = {{"\xFF\xD8\xFF"sv, 0, "jpg", "Graphics"}};
}  // namespace

extern const FormatDescriptor kJpegFormat{167, 1048576, kPatterns, RecogniseJpeg};
