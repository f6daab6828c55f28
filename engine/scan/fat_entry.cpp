/*
 * Finds and decodes one FAT entry: FatEntryOffset gives its byte, ReadFatEntryAt decodes the 12-,
 * 16- or 32-bit value there, and ReadFatEntry joins both.
 */
#include "engine/scan/fat_entry.h"

std::uint64_t FatEntryOffset(std::uint8_t entryBits, std::uint32_t cluster) {
  // Widened first so a 32-bit cluster times 32 cannot overflow; FAT12 cluster 5 gives 60 / 8 =
  // byte 7.
  return std::uint64_t{cluster} * entryBits / 8;
}

std::optional<std::uint32_t> ReadFatEntryAt(ByteSpan bytes, std::size_t offset, std::uint8_t entryBits,
                                            std::uint32_t cluster) {
  switch (entryBits) {
    case 12: {
      std::optional<std::uint16_t> word = ReadLe<std::uint16_t>(bytes, offset);
      if (!word) return std::nullopt;
      // Cluster 5 is odd, so its value is the word at byte 7 shifted right by 4.
      return (cluster % 2 == 0) ? (*word & 0x0FFFu) : (*word >> 4);
    }
    case 16: {
      std::optional<std::uint16_t> value = ReadLe<std::uint16_t>(bytes, offset);
      if (!value) return std::nullopt;
      return *value;
    }
    case 32:
      return ReadLe<std::uint32_t>(bytes, offset);
    default:
      return std::nullopt;
  }
}

std::optional<std::uint32_t> ReadFatEntry(ByteSpan fat, std::uint8_t entryBits, std::uint32_t cluster) {
  return ReadFatEntryAt(fat, static_cast<std::size_t>(FatEntryOffset(entryBits, cluster)), entryBits, cluster);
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
