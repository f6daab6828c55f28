#pragma once
// One MBR-shaped sector (the master boot record or an extended boot record)
// read into its four entries.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/volume/byte_reader.h"

struct MBRSLOT {
  std::uint8_t status = 0;
  std::uint8_t type = 0;              // 0 = empty
  std::uint32_t firstSector = 0;      // as stored: absolute in the MBR, relative in an EBR
  std::uint32_t sectorCount = 0;
  bool Empty() const { return type == 0 || sectorCount == 0; }
};

using MBRSLOTS = std::array<MBRSLOT, 4>;

// The four entries of sector; nothing when it lacks the 0x55AA signature or
// an entry's status byte is neither 0x00 nor 0x80 (boot code or a boot
// sector, not a table).
std::optional<MBRSLOTS> ReadMbrSlots(ByteSpan sector);

// "0x07": how a type is shown.
std::string MbrTypeText(std::uint8_t type);

// Types that mark an extended partition (CHS, LBA, and Linux's own).
bool IsExtendedType(std::uint8_t type);
// The single entry of a protective MBR in front of a GPT.
inline constexpr std::uint8_t MBR_TYPE_GPT_PROTECTIVE = 0xEE;
