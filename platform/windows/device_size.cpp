/*
 * Reads a size from a device's first bytes by trying, in order, exFAT and NTFS boot sectors named
 * by their signature text, a FAT boot sector recognised by its jump byte, a GPT header in the
 * following sector, and last an MBR partition table. Each reader hands a sector count and a sector
 * size to Sized, which turns them into bytes or into nothing. Fields are little-endian.
 */
#include "platform/windows/device_size.h"

#include <algorithm>
#include <cstring>

namespace platform {
namespace {

// Least significant byte first: the bytes 00 02 give 0x0200, which is 512.
std::uint64_t Little(const std::uint8_t* bytes, int width) {
  std::uint64_t value = 0;
  for (int i = width - 1; i >= 0; --i) value = value << 8 | bytes[i];
  return value;
}

// Clearing the lowest set bit leaves zero only for a power of two, so 4096 passes and 1000 fails.
bool IsSectorSize(std::uint64_t size) { return size >= 512 && size <= 4096 && (size & (size - 1)) == 0; }

std::optional<SizeFromSectors> Sized(std::uint64_t sectors, std::uint64_t sectorSize) {
  // The division keeps sectors * sectorSize from wrapping past 64 bits.
  if (sectors == 0 || !IsSectorSize(sectorSize) || sectors > UINT64_MAX / sectorSize) return std::nullopt;
  return SizeFromSectors{sectors * sectorSize, static_cast<std::uint32_t>(sectorSize)};
}

std::optional<SizeFromSectors> ExfatSize(const std::uint8_t* boot) {
  const std::uint64_t shift = boot[108];
  // A shift of 9 to 12 means sectors of 512 to 4096 bytes.
  if (shift < 9 || shift > 12) return std::nullopt;
  return Sized(Little(boot + 72, 8), std::uint64_t{1} << shift);
}

// NTFS keeps its backup boot sector in the sector after the ones it counts.
std::optional<SizeFromSectors> NtfsSize(const std::uint8_t* boot) {
  const std::uint64_t sectors = Little(boot + 40, 8);
  // This keeps the +1 below from wrapping to 0.
  if (sectors == UINT64_MAX) return std::nullopt;
  return Sized(sectors + 1, Little(boot + 11, 2));
}

std::optional<SizeFromSectors> FatSize(const std::uint8_t* boot) {
  const std::uint64_t small = Little(boot + 19, 2);
  // The 16-bit count is used unless it is zero; the 32-bit count applies then.
  return Sized(small != 0 ? small : Little(boot + 32, 4), Little(boot + 11, 2));
}

// A GPT disk ends with its backup header; a protective MBR says nothing of it.
std::optional<SizeFromSectors> GptSize(const std::uint8_t* first, std::size_t count) {
  for (std::uint64_t sectorSize : {512u, 4096u}) {
    if (count < sectorSize + 92) continue;
    const std::uint8_t* header = first + sectorSize;
    if (std::memcmp(header, "EFI PART", 8) != 0) continue;
    const std::uint64_t backup = Little(header + 32, 8);
    // The backup header's sector is the last one, so its number plus 1 is the count. A backup at
    // 2047 with 512-byte sectors gives 1 MiB.
    if (backup != UINT64_MAX) return Sized(backup + 1, sectorSize);
  }
  return std::nullopt;
}

std::optional<SizeFromSectors> MbrSize(const std::uint8_t* sector) {
  std::uint64_t end = 0;
  for (int entry = 0; entry < 4; ++entry) {
    const std::uint8_t* slot = sector + 446 + entry * 16;
    // A zero type marks an empty slot. Each slot's end is its start plus its count, and the
    // largest end wins. If all four slots are empty, the end is 0 and Sized gives nothing.
    if (slot[4] == 0) continue;
    if (slot[0] != 0 && slot[0] != 0x80) return std::nullopt;  // not a partition table
    end = std::max(end, Little(slot + 8, 4) + Little(slot + 12, 4));
  }
  return Sized(end, 512);
}

}  // namespace

std::optional<SizeFromSectors> SizeFromFirstSectors(const std::uint8_t* first, std::size_t count) {
  // Every kind, GPT included, needs the 0x55 0xAA mark at the end of the first sector.
  if (count < 512 || first[510] != 0x55 || first[511] != 0xAA) return std::nullopt;
  if (std::memcmp(first + 3, "EXFAT   ", 8) == 0) return ExfatSize(first);
  if (std::memcmp(first + 3, "NTFS    ", 8) == 0) return NtfsSize(first);
  const bool jump = first[0] == 0xEB || first[0] == 0xE9;
  if (jump && IsSectorSize(Little(first + 11, 2)) && first[13] != 0) return FatSize(first);
  if (std::optional<SizeFromSectors> gpt = GptSize(first, count)) return gpt;
  return MbrSize(first);
}

}  // namespace platform
