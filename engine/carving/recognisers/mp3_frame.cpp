/*
 * Decodes a 32-bit MPEG audio frame header into its version, layer, protection bit and whole-frame
 * length in bytes. ParseMp3Frame checks the fields first, then looks up bitrate and sampling rate
 * in the tables below. A length of 0 marks a free-format frame, which callers measure themselves.
 */
#include "engine/carving/recognisers/mp3_frame.h"

namespace {

// kbit/s by bitrate index 0..14; index 0 is free format.
constexpr std::uint32_t kMpeg1LayerI[15] = {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448};
constexpr std::uint32_t kMpeg1LayerII[15] = {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384};
constexpr std::uint32_t kMpeg1LayerIII[15] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
constexpr std::uint32_t kMpeg2LayerI[15] = {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256};
constexpr std::uint32_t kMpeg2LayerIIandIII[15] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
constexpr std::uint32_t kMpeg1Frequency[3] = {44100, 48000, 32000};

constexpr std::uint8_t kVersionMpeg1 = 3;
constexpr std::uint8_t kVersionMpeg2 = 2;
constexpr std::uint8_t kLayerIII = 1;
constexpr std::uint8_t kLayerI = 3;

std::uint32_t Bitrate(std::uint8_t version, std::uint8_t layer, std::uint32_t index) {
  if (version == kVersionMpeg1) {
    if (layer == kLayerI) return kMpeg1LayerI[index];
    return layer == kLayerIII ? kMpeg1LayerIII[index] : kMpeg1LayerII[index];
  }
  return layer == kLayerI ? kMpeg2LayerI[index] : kMpeg2LayerIIandIII[index];
}

std::uint32_t Frequency(std::uint8_t version, std::uint32_t index) {
  std::uint32_t base = kMpeg1Frequency[index];
  if (version == kVersionMpeg1) return base;
  // Version 0 (MPEG-2.5) quarters the MPEG-1 rate: index 0 gives 44100, 22050 or 11025.
  return version == kVersionMpeg2 ? base / 2 : base / 4;
}

}  // namespace

bool ParseMp3Frame(std::uint32_t header, MP3FRAME& frame) {
  // Anything below this word lacks the eleven set sync bits.
  if (header < 0xFFE00000U) return false;
  auto version = static_cast<std::uint8_t>(header >> 19 & 3);
  auto layer = static_cast<std::uint8_t>(header >> 17 & 3);
  std::uint32_t bitrateIndex = header >> 12 & 15;
  std::uint32_t frequencyIndex = header >> 10 & 3;
  // Rejecting these reserved values keeps every table index in range.
  if (version == 1 || layer == 0 || bitrateIndex == 15 || frequencyIndex == 3) return false;
  frame.version = version;
  frame.layer = layer;
  frame.protection = static_cast<std::uint8_t>(header >> 16 & 1);
  std::uint32_t padding = header >> 9 & 1;
  std::uint32_t bitrate = Bitrate(version, layer, bitrateIndex);
  std::uint32_t frequency = Frequency(version, frequencyIndex);
  if (layer == kLayerI) {
    frame.length = (12000 * bitrate / frequency + padding) * 4;
  } else if (layer == kLayerIII && version != kVersionMpeg1) {
    frame.length = 72000 * bitrate / frequency + padding;
  } else {
    // MPEG-1 Layer III at 128 kbit/s and 44100 Hz: 144000*128/44100 = 417 bytes, plus padding.
    frame.length = 144000 * bitrate / frequency + padding;
  }
  // Index 0 reads a zero bitrate, which would leave only the padding bit as length.
  if (bitrate == 0) frame.length = 0;
  return true;
}
