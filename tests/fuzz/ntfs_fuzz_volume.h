#pragma once
// An NTFS volume built around fuzzed bytes: a fixed boot sector (512-byte
// sectors, 8 per cluster, 1024-byte records, the table at cluster 4) and the
// bytes as the master file table from there on, its first record also serving
// as the mirror.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/volume/byte_reader.h"

namespace fuzz {

inline std::vector<std::uint8_t> NtfsVolumeAroundTable(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t kTableOffset = 4 * 4096;
  constexpr std::size_t kMirrorOffset = 2 * 4096;
  std::vector<std::uint8_t> image(kTableOffset + size, 0);
  image[0] = 0xEB;
  image[1] = 0x52;
  image[2] = 0x90;
  WriteLe<std::uint16_t>(image, 0x0B, 512);
  image[0x0D] = 8;
  image[0x24] = 0x80;
  WriteLe<std::uint64_t>(image, 0x28, image.size() / 512);
  WriteLe<std::uint64_t>(image, 0x30, 4);
  WriteLe<std::uint64_t>(image, 0x38, 2);
  image[0x40] = 0xF6;
  image[0x44] = 0x01;
  std::copy(data, data + size, image.begin() + kTableOffset);
  std::copy(data, data + std::min<std::size_t>(size, 1024), image.begin() + kMirrorOffset);
  return image;
}

}  // namespace fuzz
