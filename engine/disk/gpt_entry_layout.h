#pragma once
// One entry of a GPT entry array. The struct only names offsets; every field
// is read through byte_reader.h.
#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

struct GPTENTRY {
  std::uint8_t typeGuid[16];        // @0x00 all zero: an unused entry
  std::uint8_t uniqueGuid[16];      // @0x10
  std::uint64_t firstLba;           // @0x20
  std::uint64_t lastLba;            // @0x28 inclusive; >= firstLba
  std::uint64_t attributes;         // @0x30
  std::uint16_t name[36];           // @0x38 UTF-16LE, zero-padded
};

#pragma pack(pop)

static_assert(sizeof(GPTENTRY) == 128);
static_assert(offsetof(GPTENTRY, uniqueGuid) == 0x10);
static_assert(offsetof(GPTENTRY, firstLba) == 0x20);
static_assert(offsetof(GPTENTRY, lastLba) == 0x28);
static_assert(offsetof(GPTENTRY, attributes) == 0x30);
static_assert(offsetof(GPTENTRY, name) == 0x38);

inline constexpr std::size_t GPT_NAME_CHARACTERS = 36;
