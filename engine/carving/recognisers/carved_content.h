#pragma once
// The bytes of a candidate file as a recogniser sees them: offsets count from
// the start of its first sector, reads go through the searched volume only,
// and nothing past the last sector of the volume is ever handed out, so every
// walk over hostile data ends at the end of the volume at the latest.
//
// Reads are cached in one window of whole sectors, so a walk over many small
// headers (GIF blocks, MP3 frames) costs one read per window, not per header.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/volume/byte_reader.h"

class Volume;

class CarvedContent {
 public:
  // The content at firstSector of the volume the search on this thread reads
  // (outside a search, the session's).
  explicit CarvedContent(std::uint64_t firstSector);
  CarvedContent(const Volume* volume, std::uint64_t firstSector);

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
  // True when the count bytes at offset equal text.
  bool Equals(std::uint64_t offset, const char* text, std::size_t count);

 private:
  void Load(std::uint64_t offset, std::size_t count);

  const Volume* volume_;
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
