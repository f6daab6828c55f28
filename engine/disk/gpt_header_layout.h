#pragma once
// The GPT header: at sector 1 (the primary) and at the disk's last sector (the
// backup), each pointing at its own copy of the entry array. The struct only
// names offsets; every field is read through byte_reader.h.
#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

struct GPTHEADER {
  std::uint64_t signature;          // @0x00 "EFI PART"
  std::uint32_t revision;           // @0x08 0x00010000
  std::uint32_t headerSize;         // @0x0C bytes the CRC covers; 92 <= headerSize <= sector size
  std::uint32_t headerCrc32;        // @0x10 CRC-32 of headerSize bytes with this field zeroed
  std::uint32_t reserved;           // @0x14
  std::uint64_t myLba;              // @0x18 the sector this header is in
  std::uint64_t alternateLba;       // @0x20 the other header's sector
  std::uint64_t firstUsableLba;     // @0x28
  std::uint64_t lastUsableLba;      // @0x30 inclusive
  std::uint8_t diskGuid[16];        // @0x38
  std::uint64_t entriesLba;         // @0x48 first sector of this header's entry array
  std::uint32_t entryCount;         // @0x50
  std::uint32_t entrySize;          // @0x54 128 x 2^n bytes
  std::uint32_t entriesCrc32;       // @0x58 CRC-32 of entryCount x entrySize bytes
};

#pragma pack(pop)

static_assert(sizeof(GPTHEADER) == 92);
static_assert(offsetof(GPTHEADER, revision) == 0x08);
static_assert(offsetof(GPTHEADER, headerSize) == 0x0C);
static_assert(offsetof(GPTHEADER, headerCrc32) == 0x10);
static_assert(offsetof(GPTHEADER, myLba) == 0x18);
static_assert(offsetof(GPTHEADER, alternateLba) == 0x20);
static_assert(offsetof(GPTHEADER, firstUsableLba) == 0x28);
static_assert(offsetof(GPTHEADER, lastUsableLba) == 0x30);
static_assert(offsetof(GPTHEADER, diskGuid) == 0x38);
static_assert(offsetof(GPTHEADER, entriesLba) == 0x48);
static_assert(offsetof(GPTHEADER, entryCount) == 0x50);
static_assert(offsetof(GPTHEADER, entrySize) == 0x54);
static_assert(offsetof(GPTHEADER, entriesCrc32) == 0x58);

inline constexpr std::uint64_t GPT_SIGNATURE = 0x5452415020494645ULL;  // "EFI PART"
