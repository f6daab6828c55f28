/*
 * Checks a FLAC frame header at an offset: the sync code, reserved bits and code ranges, the
 * length of the coded frame number, then a CRC-8 over every header byte; the result is the block
 * size the header encodes. Crc16Step gives the caller the frame CRC one byte at a time.
 */
#include "engine/carving/recognisers/flac_frame.h"

#include "engine/carving/recognisers/carved_content.h"

namespace {

// The longest header is 4 fixed bytes, a 7-byte coded number, 2 block-size bytes, 2 rate bytes and
// the CRC.
constexpr std::size_t kLongestHeader = 16;

std::uint8_t Crc8(ByteSpan bytes) {
  std::uint8_t crc = 0;
  for (std::uint8_t byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = static_cast<std::uint8_t>(crc & 0x80 ? crc << 1 ^ 0x07 : crc << 1);
  }
  return crc;
}

// Bytes of the UTF-8-like coded number starting with lead; 0 when invalid.
std::size_t CodedNumberLength(std::uint8_t lead) {
  if (lead < 0x80) return 1;
  for (std::size_t length = 2; length <= 7; ++length) {
    std::uint8_t mask = static_cast<std::uint8_t>(0xFF << (7 - length));
    // For lead 0xC5 and length 2 the mask is 0xE0, and 0xC5 & 0xE0 = 0xC0 = mask << 1, so the
    // number takes two bytes.
    if ((lead & mask) == static_cast<std::uint8_t>(mask << 1)) return length;
  }
  return 0;
}

}  // namespace

std::optional<std::uint32_t> FlacFrameAt(CarvedContent& content, std::uint64_t offset) {
  ByteSpan h = content.Bytes(offset, kLongestHeader);
  if (h.empty() || h[0] != 0xFF || (h[1] & 0xFE) != 0xF8) return std::nullopt;
  std::uint8_t blockCode = h[2] >> 4;
  std::uint8_t rateCode = h[2] & 15;
  if (blockCode == 0 || rateCode == 15 || (h[3] & 1) != 0 || (h[3] >> 4) > 10 || ((h[3] >> 1) & 7) == 3 ||
      ((h[3] >> 1) & 7) == 7) {
    return std::nullopt;
  }
  std::size_t at = 4 + CodedNumberLength(h[4]);
  if (at == 4) return std::nullopt;
  std::uint32_t samples = 0;
  if (blockCode == 1) {
    samples = 192;
  } else if (blockCode <= 5) {
    // Codes 2 to 5 give 576, 1152, 2304 and 4608 samples; codes 8 to 15 below give 256 up to
    // 32768.
    samples = 576U << (blockCode - 2);
  } else if (blockCode == 6) {
    samples = h[at++] + 1U;
  } else if (blockCode == 7) {
    samples = (h[at] << 8 | h[at + 1]) + 1U;
    at += 2;
  } else {
    samples = 256U << (blockCode - 8);
  }
  // Rate codes 12 to 14 keep the rate in one or two extra bytes, which the CRC also covers.
  at += rateCode == 12 ? 1 : (rateCode == 13 || rateCode == 14) ? 2 : 0;
  if (Crc8(h.subspan(0, at)) != h[at]) return std::nullopt;
  return samples;
}

std::uint16_t Crc16Step(std::uint16_t crc, std::uint8_t byte) {
  crc ^= static_cast<std::uint16_t>(byte << 8);
  for (int bit = 0; bit < 8; ++bit) crc = static_cast<std::uint16_t>(crc & 0x8000 ? crc << 1 ^ 0x8005 : crc << 1);
  return crc;
}
