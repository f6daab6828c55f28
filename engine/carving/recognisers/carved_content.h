#pragma once
// The bytes of a candidate file as a recogniser sees them: offsets count from
// the start of its first sector, reads go through the searched volume only,
// and nothing past the last sector of the volume is ever handed out, so every
// walk over hostile data ends at the end of the volume at the latest.
//
// Reads are cached in one window of whole sectors, so a walk over many small
// headers (GIF blocks, MP3 frames) costs one read per window, not per header.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/carving/recognisers/claimed_sectors.h"
#include "engine/volume/byte_reader.h"

class Volume;

// What one search hands every candidate: the sectors its walks claimed, and
// the flag that says whether to go on.
struct CARVESEARCH {
  const std::atomic<int>& runFlag;
  CLAIMEDSECTORS claimed;
};

class CarvedContent {
 public:
  // The content at firstSector of volume, found by search.
  CarvedContent(const Volume& volume, std::uint64_t firstSector, CARVESEARCH& search);

  // Whether the search may go on: every walk over a candidate asks.
  bool Running() const { return search_.runFlag.load(std::memory_order_relaxed) != 0; }
  CLAIMEDSECTORS& Claimed() { return search_.claimed; }

  std::uint32_t BytesPerSector() const { return bytesPerSector_; }
  std::uint64_t FirstSector() const { return firstSector_; }
  // Bytes from the start of the content to the end of the volume.
  std::uint64_t Available() const { return available_; }
  bool Contains(std::uint64_t offset, std::uint64_t count) const {
    return offset <= available_ && count <= available_ - offset;
  }

  // count bytes at offset, valid until the next call; empty when any of them
  // lies past the end of the source.
  ByteSpan Bytes(std::uint64_t offset, std::size_t count);
  std::optional<std::uint8_t> Byte(std::uint64_t offset);
  std::optional<std::uint16_t> Be16(std::uint64_t offset);
  std::optional<std::uint32_t> Be32(std::uint64_t offset);
  std::optional<std::uint16_t> Le16(std::uint64_t offset);
  std::optional<std::uint32_t> Le32(std::uint64_t offset);
  std::optional<std::uint64_t> Le64(std::uint64_t offset);
  // True when the count bytes at offset equal text.
  bool Equals(std::uint64_t offset, const char* text, std::size_t count);
  // Offset of the first text at or after from that ends by limit; nullopt when none.
  std::optional<std::uint64_t> Find(std::uint64_t from, std::uint64_t limit, std::string_view text);
  // The bytes from offset up to the next window boundary (at most one window), for stream decoders; empty at the end.
  ByteSpan Window(std::uint64_t offset);

 private:
  void Load(std::uint64_t offset, std::size_t count);

  const Volume& volume_;
  CARVESEARCH& search_;
  std::uint64_t firstSector_;
  std::uint32_t bytesPerSector_;
  std::uint64_t available_;
  std::vector<std::uint8_t> cache_;
  std::uint64_t cacheStart_ = 0;  // content offset of cache_[0]; a multiple of the sector size
  std::size_t cacheLength_ = 0;   // bytes of cache_ holding data
};

// Big-endian values from a buffer; 0 where the buffer ends first.
std::uint16_t Be16At(ByteSpan bytes, std::size_t offset);
std::uint32_t Be32At(ByteSpan bytes, std::size_t offset);
