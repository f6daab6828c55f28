/*
 * Hands recognisers the bytes of one candidate, counted from its first sector and capped at
 * available_, the bytes left to the end of the volume. Bytes checks that range, then serves a view
 * into the cached window or has Load read a new sector-aligned window. The typed readers and
 * Equals build on Bytes. Find and Window step through the content a window at a time, and a
 * returned span lasts only until the next call that reloads the cache.
 */
#include "engine/carving/recognisers/carved_content.h"

#include <algorithm>
#include <cstring>

#include "engine/volume/volume.h"

namespace {

// With 512-byte sectors a window is 32768 bytes; Find's step and Window's boundaries use the same
// size.
constexpr std::size_t kWindowSectors = 64;

}  // namespace

CarvedContent::CarvedContent(const Volume& volume, std::uint64_t firstSector, CARVESEARCH& search)
    : volume_(volume), search_(search), firstSector_(firstSector), bytesPerSector_(volume.SectorBytes()) {
  // A file never runs past the end of the volume searched.
  const std::uint64_t end = volume.Geometry().EndSector();
  // The arithmetic treats end as one past the last sector: with end 1000, firstSector 990 and
  // 512-byte sectors, 5120 bytes are available; at or past end, none are.
  available_ = firstSector < end ? (end - firstSector) * bytesPerSector_ : 0;
}

// With 512-byte sectors, offset 1000, count 100 and available_ 10000: start is 512 and span is
// 588, so 64 sectors are wanted, but only 19 are left, so 19 are read, the last one partly past
// available_.
void CarvedContent::Load(std::uint64_t offset, std::size_t count) {
  std::uint64_t start = offset - offset % bytesPerSector_;
  std::size_t span = static_cast<std::size_t>(offset - start) + count;
  std::size_t sectors = std::max(kWindowSectors, (span + bytesPerSector_ - 1) / bytesPerSector_);
  std::uint64_t left = (available_ - start + bytesPerSector_ - 1) / bytesPerSector_;
  sectors = static_cast<std::size_t>(std::min<std::uint64_t>(sectors, left));
  cache_.resize(sectors * bytesPerSector_);
  // Quiet: what cannot be read reads as zeros, which no structure the
  // recognisers walk survives for long.
  volume_.ReadSectors(cache_, firstSector_ + start / bytesPerSector_);
  cacheStart_ = start;
  cacheLength_ = cache_.size();
}

// Comparing offset - cacheStart_ with cacheLength_ first keeps the next subtraction from wrapping,
// and offset + count is never formed. A miss resizes cache_, which can move it and invalidate
// earlier spans.
ByteSpan CarvedContent::Bytes(std::uint64_t offset, std::size_t count) {
  if (!Contains(offset, count)) return {};
  bool cached = offset >= cacheStart_ && offset - cacheStart_ <= cacheLength_ &&
                count <= cacheLength_ - (offset - cacheStart_);
  if (!cached) Load(offset, count);
  return ByteSpan(cache_.data() + (offset - cacheStart_), count);
}

std::optional<std::uint8_t> CarvedContent::Byte(std::uint64_t offset) {
  ByteSpan bytes = Bytes(offset, 1);
  if (bytes.empty()) return std::nullopt;
  return bytes[0];
}

std::optional<std::uint16_t> CarvedContent::Be16(std::uint64_t offset) {
  ByteSpan bytes = Bytes(offset, 2);
  if (bytes.empty()) return std::nullopt;
  return Be16At(bytes, 0);
}

std::optional<std::uint32_t> CarvedContent::Be32(std::uint64_t offset) {
  ByteSpan bytes = Bytes(offset, 4);
  if (bytes.empty()) return std::nullopt;
  return Be32At(bytes, 0);
}

// The global helper needs ::, because the member's own name hides it.
std::optional<std::uint16_t> CarvedContent::Le16(std::uint64_t offset) {
  ByteSpan bytes = Bytes(offset, 2);
  if (bytes.empty()) return std::nullopt;
  return ::Le16(bytes, 0);
}

std::optional<std::uint32_t> CarvedContent::Le32(std::uint64_t offset) {
  ByteSpan bytes = Bytes(offset, 4);
  if (bytes.empty()) return std::nullopt;
  return ::Le32(bytes, 0);
}

std::optional<std::uint64_t> CarvedContent::Le64(std::uint64_t offset) {
  ByteSpan bytes = Bytes(offset, 8);
  if (bytes.empty()) return std::nullopt;
  return ::Le64(bytes, 0);
}

// A count of 0 gives an empty span, so Equals is then false.
bool CarvedContent::Equals(std::uint64_t offset, const char* text, std::size_t count) {
  ByteSpan bytes = Bytes(offset, count);
  return !bytes.empty() && std::memcmp(bytes.data(), text, count) == 0;
}

// Each pass reads step + text.size() bytes, fewer near limit, and polls Running. A short pass with
// no hit has already reached limit, so it is the last. An empty text matches at from.
std::optional<std::uint64_t> CarvedContent::Find(std::uint64_t from, std::uint64_t limit, std::string_view text) {
  limit = std::min(limit, available_);
  const std::size_t step = kWindowSectors * bytesPerSector_;
  while (from + text.size() <= limit && Running()) {
    std::size_t span = static_cast<std::size_t>(std::min<std::uint64_t>(step + text.size(), limit - from));
    ByteSpan bytes = Bytes(from, span);
    auto found = std::search(bytes.begin(), bytes.end(), text.begin(), text.end(),
                             [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); });
    if (found != bytes.end()) return from + static_cast<std::uint64_t>(found - bytes.begin());
    if (span < step + text.size()) break;
    from += step;  // the windows overlap by the text's length, so a text across their border is seen
  }
  return std::nullopt;
}

// With a 32768-byte step, offset 40000 gives the 25536 bytes up to 65536, or fewer if available_
// ends first.
ByteSpan CarvedContent::Window(std::uint64_t offset) {
  const std::uint64_t step = kWindowSectors * bytesPerSector_;
  if (offset >= available_) return {};
  std::uint64_t end = std::min(available_, (offset / step + 1) * step);
  return Bytes(offset, static_cast<std::size_t>(end - offset));
}

std::uint16_t Be16At(ByteSpan bytes, std::size_t offset) {
  if (!Fits(bytes, offset, 2)) return 0;
  return static_cast<std::uint16_t>(bytes[offset] << 8 | bytes[offset + 1]);
}

// Each byte is widened to 32 bits before shifting, since a top byte shifted by 24 can overflow the
// int it would otherwise be promoted to.
std::uint32_t Be32At(ByteSpan bytes, std::size_t offset) {
  if (!Fits(bytes, offset, 4)) return 0;
  return static_cast<std::uint32_t>(bytes[offset]) << 24 | static_cast<std::uint32_t>(bytes[offset + 1]) << 16 |
         static_cast<std::uint32_t>(bytes[offset + 2]) << 8 | bytes[offset + 3];
}
