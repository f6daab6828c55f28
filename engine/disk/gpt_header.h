#pragma once
// One GPT header read off its sector and checked: signature, size, CRC, that
// it sits where it says it does, and an entry array the reader can hold.
#include <cstdint>
#include <optional>
#include <string>

#include "engine/volume/byte_reader.h"

struct GPTHEADERVALUE {
  std::uint64_t myLba = 0;
  std::uint64_t alternateLba = 0;
  std::uint64_t firstUsableLba = 0;
  std::uint64_t lastUsableLba = 0;
  std::uint64_t entriesLba = 0;
  std::uint32_t entryCount = 0;
  std::uint32_t entrySize = 0;      // 128 x 2^n; entryCount x entrySize <= DISK_MAX_READ_BYTES
  std::uint32_t entriesCrc32 = 0;
};

// The header in sector, which was read at lba. Nothing when a check fails;
// why then says which ("has no GPT signature", "fails its CRC check", ...).
std::optional<GPTHEADERVALUE> ReadGptHeader(ByteSpan sector, std::uint64_t lba, std::string& why);

// True when sector begins with the GPT signature, whatever else it holds.
bool HasGptSignature(ByteSpan sector);

// CRC-32 as GPT (and zlib) compute it.
std::uint32_t GptCrc32(ByteSpan bytes);
