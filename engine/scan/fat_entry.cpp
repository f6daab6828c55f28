#include "engine/scan/fat_entry.h"

std::optional<std::uint32_t> ReadFatEntry(ByteSpan fat, std::uint8_t entryBits, std::uint32_t cluster) {
  switch (entryBits) {
    case 12: {
      std::size_t offset = std::size_t{cluster} + cluster / 2;
      std::optional<std::uint16_t> word = ReadLe<std::uint16_t>(fat, offset);
      if (!word) return std::nullopt;
      return (cluster % 2 == 0) ? (*word & 0x0FFFu) : (*word >> 4);
    }
    case 16: {
      std::optional<std::uint16_t> value = ReadLe<std::uint16_t>(fat, std::size_t{cluster} * 2);
      if (!value) return std::nullopt;
      return *value;
    }
    case 32:
      return ReadLe<std::uint32_t>(fat, std::size_t{cluster} * 4);
    default:
      return std::nullopt;
  }
}

std::uint32_t FatMaxClusterValue(std::uint8_t entryBits) {
  switch (entryBits) {
    case 12:
      return 0xFF6;
    case 16:
      return 0xFFF6;
    default:
      return 0x0FFFFFF6;
  }
}
