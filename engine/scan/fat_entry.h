#pragma once
// One entry of a FAT, decoded from the FAT's bytes for each entry width.
// FAT12 packs two 12-bit entries into three bytes: entry n starts at byte
// n + n/2; an even entry is the low 12 bits of the little-endian word there,
// an odd one its high 12 bits. An entry can therefore straddle two sectors.
#include <cstdint>
#include <optional>

#include "engine/volume/byte_reader.h"

// The byte of the FAT at which entry cluster begins.
std::uint64_t FatEntryOffset(std::uint8_t entryBits, std::uint32_t cluster);

// Entry cluster of a FAT, decoded from bytes whose byte offset is the
// entry's first (FatEntryOffset less where bytes start in the FAT); nothing
// when it lies (even in part) outside bytes or entryBits is not 12, 16 or 32.
// FAT32 entries keep all 32 bits: a value with its upper four bits set is no
// cluster.
std::optional<std::uint32_t> ReadFatEntryAt(ByteSpan bytes, std::size_t offset, std::uint8_t entryBits,
                                            std::uint32_t cluster);

// Entry cluster of fat, which holds the FAT from its first byte.
std::optional<std::uint32_t> ReadFatEntry(ByteSpan fat, std::uint8_t entryBits, std::uint32_t cluster);

// The highest value that names a cluster; above it lie the reserved, bad and
// end-of-chain marks (FAT12 0xFF7 bad, 0xFF8-0xFFF end).
std::uint32_t FatMaxClusterValue(std::uint8_t entryBits);
