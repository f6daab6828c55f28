#pragma once
// Names of FAT directory entries: the 8.3 name of a short entry and the
// 13-character pieces of long-name entries. Both read 32-byte entries that
// come straight off the disk.
#include <cstdint>
#include <string>

#include "engine/volume/byte_reader.h"

// Bits of the case byte (offset 12) of a short entry.
inline constexpr std::uint8_t FAT_CASE_LOWER_BASE = 0x08;
inline constexpr std::uint8_t FAT_CASE_LOWER_EXTENSION = 0x10;

// One OEM byte as a character: bytes below 0x80 keep their value, bytes
// 0x80-0xFF are read in code page 437.
char16_t OemCharacter(std::uint8_t byte);

// The 8.3 name of a short entry: the base without trailing spaces, then a dot
// and the extension when it holds anything but spaces. The case byte's flags
// lower the ASCII letters of base or extension. A deleted entry's first
// character (its 0xE5 mark) reads as 'X'.
std::u16string ShortEntryName(ByteSpan entry);

// The characters of one long-name entry, up to its first 0x0000 or 0xFFFF
// (the terminator and the padding after it).
std::u16string LongNamePiece(ByteSpan entry);

// True when the entry's 11 name bytes are name padded with spaces ("." or "..").
bool HasDotName(ByteSpan entry, const char* name);
