#pragma once
// Some drivers (Wine's among them) answer neither the length nor the geometry
// request for a drive and report its size as 0. The first sectors still tell
// how large the volume or disk is: a volume's boot sector counts its sectors,
// a disk's partition table says where its last partition ends, and a GPT
// header where its backup header lies. Plain logic over bytes read, so it is
// checked on any system.
#include <cstddef>
#include <cstdint>
#include <optional>

namespace platform {

struct SizeFromSectors {
  std::uint64_t bytes = 0;
  std::uint32_t sectorSize = 512;
};

// The size first names; first holds the device's first bytes (at least one
// sector; two to see a GPT header behind a protective MBR). Nothing when they
// name no size.
std::optional<SizeFromSectors> SizeFromFirstSectors(const std::uint8_t* first, std::size_t count);

}  // namespace platform
