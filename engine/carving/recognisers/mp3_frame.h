#pragma once
// MPEG audio frame headers (MPEG-1, MPEG-2 and MPEG-2.5, layers I to III).
#include <cstdint>

struct MP3FRAME {
  std::uint8_t version = 0;     // 0 MPEG-2.5, 2 MPEG-2, 3 MPEG-1
  std::uint8_t layer = 0;       // 1 Layer III, 2 Layer II, 3 Layer I (the header's bit values)
  std::uint8_t protection = 0;  // the protection bit as stored (0 = CRC follows)
  std::uint32_t length = 0;     // bytes of the whole frame; 0 for free format
};

// Decodes the big-endian header word; false when the sync, version, layer,
// bitrate index or sampling index is invalid.
bool ParseMp3Frame(std::uint32_t header, MP3FRAME& frame);

// True when both frames have the same version, layer and protection bit.
inline bool SameStream(const MP3FRAME& a, const MP3FRAME& b) {
  return a.version == b.version && a.layer == b.layer && a.protection == b.protection;
}
