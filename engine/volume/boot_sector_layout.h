#pragma once
// The boot sectors of FAT12/16, FAT32 and NTFS volumes. Every field is
// little-endian; the code reads them through byte_reader.h at the offsets
// these records pin down at compile time, never by casting a buffer.
#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

// The BIOS parameter block every FAT volume starts with.
struct FATBOOTSECTOR {
  std::uint8_t jumpBoot[3];           // @0   EB xx 90 or E9 xx xx
  char oemName[8];                    // @3
  std::uint16_t bytesPerSector;       // @11
  std::uint8_t sectorsPerCluster;     // @13
  std::uint16_t reservedSectors;      // @14  sectors before the first FAT
  std::uint8_t fatCount;              // @16
  std::uint16_t rootEntries;          // @17  FAT12/16 fixed root; 0 on FAT32
  std::uint16_t totalSectors16;       // @19  0 when the 32-bit field holds the size
  std::uint8_t media;                 // @21
  std::uint16_t sectorsPerFat16;      // @22  0 on FAT32
  std::uint16_t sectorsPerTrack;      // @24
  std::uint16_t heads;                // @26
  std::uint32_t hiddenSectors;        // @28
  std::uint32_t totalSectors32;       // @32
};
static_assert(sizeof(FATBOOTSECTOR) == 36);
static_assert(offsetof(FATBOOTSECTOR, bytesPerSector) == 0x0B);
static_assert(offsetof(FATBOOTSECTOR, sectorsPerCluster) == 0x0D);
static_assert(offsetof(FATBOOTSECTOR, reservedSectors) == 0x0E);
static_assert(offsetof(FATBOOTSECTOR, fatCount) == 0x10);
static_assert(offsetof(FATBOOTSECTOR, rootEntries) == 0x11);
static_assert(offsetof(FATBOOTSECTOR, totalSectors16) == 0x13);
static_assert(offsetof(FATBOOTSECTOR, sectorsPerFat16) == 0x16);
static_assert(offsetof(FATBOOTSECTOR, totalSectors32) == 0x20);

// What follows the block on FAT12 and FAT16.
struct FAT16BOOTSECTOR {
  FATBOOTSECTOR bpb;
  std::uint8_t driveNumber;           // @36
  std::uint8_t reserved;              // @37
  std::uint8_t bootSignature;         // @38  0x29: ID, label and type follow; 0x28: the ID alone
  std::uint32_t volumeId;             // @39
  char volumeLabel[11];               // @43
  char fileSystemType[8];             // @54  "FAT12   ", "FAT16   ": a hint only
};
static_assert(sizeof(FAT16BOOTSECTOR) == 62);
static_assert(offsetof(FAT16BOOTSECTOR, bootSignature) == 0x26);
static_assert(offsetof(FAT16BOOTSECTOR, volumeId) == 0x27);
static_assert(offsetof(FAT16BOOTSECTOR, volumeLabel) == 0x2B);
static_assert(offsetof(FAT16BOOTSECTOR, fileSystemType) == 0x36);

// What follows the block on FAT32.
struct FAT32BOOTSECTOR {
  FATBOOTSECTOR bpb;
  std::uint32_t sectorsPerFat32;      // @36
  std::uint16_t extendedFlags;        // @40
  std::uint16_t version;              // @42
  std::uint32_t rootCluster;          // @44  2 as every formatter writes it
  std::uint16_t fsInfoSector;         // @48  1
  std::uint16_t backupBootSector;     // @50  6
  std::uint8_t reserved[12];          // @52
  std::uint8_t driveNumber;           // @64
  std::uint8_t reserved1;             // @65
  std::uint8_t bootSignature;         // @66
  std::uint32_t volumeId;             // @67
  char volumeLabel[11];               // @71
  char fileSystemType[8];             // @82
};
static_assert(sizeof(FAT32BOOTSECTOR) == 90);
static_assert(offsetof(FAT32BOOTSECTOR, sectorsPerFat32) == 0x24);
static_assert(offsetof(FAT32BOOTSECTOR, rootCluster) == 0x2C);
static_assert(offsetof(FAT32BOOTSECTOR, fsInfoSector) == 0x30);
static_assert(offsetof(FAT32BOOTSECTOR, backupBootSector) == 0x32);
static_assert(offsetof(FAT32BOOTSECTOR, bootSignature) == 0x42);
static_assert(offsetof(FAT32BOOTSECTOR, volumeId) == 0x43);

// The NTFS boot sector: the FAT block's places with the FAT fields at 0.
struct NTFSBOOTSECTOR {
  FATBOOTSECTOR bpb;                  // only bytesPerSector and sectorsPerCluster are used
  std::uint8_t driveNumber;           // @36  0x80
  std::uint8_t reserved[3];           // @37  0
  std::uint64_t totalSectors;         // @40  of the volume, without the copy of this sector
  std::uint64_t mftCluster;           // @48
  std::uint64_t mftMirrorCluster;     // @56
  std::uint8_t clustersPerFileRecord; // @64  negative: 2^-v bytes
  std::uint8_t reserved1[3];          // @65
  std::uint8_t clustersPerIndexRecord;  // @68
  std::uint8_t reserved2[3];          // @69
  std::uint64_t volumeSerialNumber;   // @72
};
static_assert(sizeof(NTFSBOOTSECTOR) == 80);
static_assert(offsetof(NTFSBOOTSECTOR, driveNumber) == 0x24);
static_assert(offsetof(NTFSBOOTSECTOR, totalSectors) == 0x28);
static_assert(offsetof(NTFSBOOTSECTOR, mftCluster) == 0x30);
static_assert(offsetof(NTFSBOOTSECTOR, mftMirrorCluster) == 0x38);
static_assert(offsetof(NTFSBOOTSECTOR, clustersPerFileRecord) == 0x40);
static_assert(offsetof(NTFSBOOTSECTOR, clustersPerIndexRecord) == 0x44);
static_assert(offsetof(NTFSBOOTSECTOR, volumeSerialNumber) == 0x48);

#pragma pack(pop)

// Where the fields of the block that every reader of it uses lie.
inline constexpr std::size_t BPB_AT_BYTES_PER_SECTOR = offsetof(FATBOOTSECTOR, bytesPerSector);
inline constexpr std::size_t BPB_AT_SECTORS_PER_CLUSTER = offsetof(FATBOOTSECTOR, sectorsPerCluster);
inline constexpr std::size_t BPB_AT_RESERVED_SECTORS = offsetof(FATBOOTSECTOR, reservedSectors);
inline constexpr std::size_t BPB_AT_FAT_COUNT = offsetof(FATBOOTSECTOR, fatCount);
inline constexpr std::size_t BPB_AT_ROOT_ENTRIES = offsetof(FATBOOTSECTOR, rootEntries);
inline constexpr std::size_t BPB_AT_TOTAL_SECTORS16 = offsetof(FATBOOTSECTOR, totalSectors16);
inline constexpr std::size_t BPB_AT_SECTORS_PER_FAT16 = offsetof(FATBOOTSECTOR, sectorsPerFat16);
inline constexpr std::size_t BPB_AT_TOTAL_SECTORS32 = offsetof(FATBOOTSECTOR, totalSectors32);
inline constexpr std::size_t BPB_AT_SECTORS_PER_FAT32 = offsetof(FAT32BOOTSECTOR, sectorsPerFat32);
