#pragma once
// The master boot record and the extended boot records of an extended
// partition share one layout: boot code, four 16-byte entries, 0x55AA. The
// structs only name offsets; every field is read through byte_reader.h.
#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

struct MBRENTRY {
  std::uint8_t status;         // @0x00 0x80 bootable, 0x00 not; any other value means no table
  std::uint8_t firstChs[3];    // @0x01 ignored: the LBA fields below decide
  std::uint8_t type;           // @0x04 0x00 is an empty slot
  std::uint8_t lastChs[3];     // @0x05 ignored
  std::uint32_t firstSector;   // @0x08 LBA; in an EBR relative to that EBR or to the extended partition
  std::uint32_t sectorCount;   // @0x0C
};

struct MBRSECTOR {
  std::uint8_t bootCode[440];  // @0x000
  std::uint32_t diskSignature; // @0x1B8
  std::uint16_t reserved;      // @0x1BC
  MBRENTRY entries[4];         // @0x1BE
  std::uint16_t bootSignature; // @0x1FE 0xAA55 (bytes 0x55, 0xAA)
};

#pragma pack(pop)

static_assert(sizeof(MBRENTRY) == 16);
static_assert(offsetof(MBRENTRY, status) == 0x00);
static_assert(offsetof(MBRENTRY, type) == 0x04);
static_assert(offsetof(MBRENTRY, firstSector) == 0x08);
static_assert(offsetof(MBRENTRY, sectorCount) == 0x0C);
static_assert(sizeof(MBRSECTOR) == 512);
static_assert(offsetof(MBRSECTOR, diskSignature) == 0x1B8);
static_assert(offsetof(MBRSECTOR, entries) == 0x1BE);
static_assert(offsetof(MBRSECTOR, bootSignature) == 0x1FE);

inline constexpr std::uint16_t MBR_BOOT_SIGNATURE = 0xAA55;
inline constexpr std::size_t MBR_ENTRY_COUNT = 4;
