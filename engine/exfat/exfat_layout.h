#pragma once
// The on-disk records of an exFAT volume: the boot sector and the 32-byte
// directory entries the scan reads. Every field is little-endian; the code
// reads them through byte_reader.h at the offsets below, never by casting a
// buffer, so these records exist to pin the offsets down at compile time.
#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

// Sector 0 of the boot region (and sector 12, its backup).
struct EXFATBOOTSECTOR {
  std::uint8_t jumpBoot[3];                // @0   EB 76 90
  char fileSystemName[8];                  // @3   "EXFAT   "
  std::uint8_t mustBeZero[53];             // @11  where FAT keeps its parameter block
  std::uint64_t partitionOffset;           // @64  sectors from the disk's start; 0 = ignore
  std::uint64_t volumeLength;              // @72  sectors of the volume
  std::uint32_t fatOffset;                 // @80  sectors from the volume's start to the first FAT; >= 24
  std::uint32_t fatLength;                 // @84  sectors of each FAT
  std::uint32_t clusterHeapOffset;         // @88  sectors from the volume's start to cluster 2
  std::uint32_t clusterCount;              // @92  clusters in the heap; <= 0xFFFFFFF5
  std::uint32_t firstClusterOfRootDirectory;  // @96
  std::uint32_t volumeSerialNumber;        // @100
  std::uint16_t fileSystemRevision;        // @104 major in the high byte
  std::uint16_t volumeFlags;               // @106 bit 0: the second FAT and bitmap are active; not in the checksum
  std::uint8_t bytesPerSectorShift;        // @108 9 (512) to 12 (4096)
  std::uint8_t sectorsPerClusterShift;     // @109 cluster of at most 32 MiB
  std::uint8_t numberOfFats;               // @110 1 or 2
  std::uint8_t driveSelect;                // @111
  std::uint8_t percentInUse;               // @112 not in the checksum
  std::uint8_t reserved[7];                // @113
  std::uint8_t bootCode[390];              // @120
  std::uint16_t bootSignature;             // @510 0xAA55
};
static_assert(sizeof(EXFATBOOTSECTOR) == 512);
static_assert(offsetof(EXFATBOOTSECTOR, fileSystemName) == 3);
static_assert(offsetof(EXFATBOOTSECTOR, mustBeZero) == 11);
static_assert(offsetof(EXFATBOOTSECTOR, partitionOffset) == 64);
static_assert(offsetof(EXFATBOOTSECTOR, volumeLength) == 72);
static_assert(offsetof(EXFATBOOTSECTOR, fatOffset) == 80);
static_assert(offsetof(EXFATBOOTSECTOR, fatLength) == 84);
static_assert(offsetof(EXFATBOOTSECTOR, clusterHeapOffset) == 88);
static_assert(offsetof(EXFATBOOTSECTOR, clusterCount) == 92);
static_assert(offsetof(EXFATBOOTSECTOR, firstClusterOfRootDirectory) == 96);
static_assert(offsetof(EXFATBOOTSECTOR, volumeSerialNumber) == 100);
static_assert(offsetof(EXFATBOOTSECTOR, fileSystemRevision) == 104);
static_assert(offsetof(EXFATBOOTSECTOR, volumeFlags) == 106);
static_assert(offsetof(EXFATBOOTSECTOR, bytesPerSectorShift) == 108);
static_assert(offsetof(EXFATBOOTSECTOR, sectorsPerClusterShift) == 109);
static_assert(offsetof(EXFATBOOTSECTOR, numberOfFats) == 110);
static_assert(offsetof(EXFATBOOTSECTOR, percentInUse) == 112);
static_assert(offsetof(EXFATBOOTSECTOR, bootSignature) == 510);

// Entry types. Bit 7 is the in-use bit: deleting a file clears it in every
// entry of its set and changes nothing else.
enum ExfatEntryType : std::uint8_t {
  EXFAT_END_OF_DIRECTORY = 0x00,
  EXFAT_IN_USE = 0x80,
  EXFAT_ALLOCATION_BITMAP = 0x81,
  EXFAT_UPCASE_TABLE = 0x82,
  EXFAT_VOLUME_LABEL = 0x83,
  EXFAT_FILE = 0x85,
  EXFAT_STREAM_EXTENSION = 0xC0,
  EXFAT_FILE_NAME = 0xC1,
  EXFAT_DELETED_FILE = 0x05,
  EXFAT_DELETED_STREAM_EXTENSION = 0x40,
  EXFAT_DELETED_FILE_NAME = 0x41,
};

inline constexpr std::size_t EXFAT_ENTRY_BYTES = 32;

// The primary entry of a file or folder: its attributes and times.
struct EXFATFILEENTRY {
  std::uint8_t entryType;              // @0  0x85, deleted 0x05
  std::uint8_t secondaryCount;         // @1  entries after this one in the set: 2 to 18
  std::uint16_t setChecksum;           // @2  over the whole set, these two bytes left out
  std::uint16_t fileAttributes;        // @4  0x10 folder
  std::uint16_t reserved1;             // @6
  std::uint32_t createTimestamp;       // @8  MS-DOS date in the high half, time in the low
  std::uint32_t lastModifiedTimestamp; // @12
  std::uint32_t lastAccessedTimestamp; // @16
  std::uint8_t create10msIncrement;    // @20 0 to 199
  std::uint8_t lastModified10msIncrement;  // @21
  std::uint8_t createUtcOffset;        // @22 bit 7 valid; bits 0-6 signed, in 15-minute steps
  std::uint8_t lastModifiedUtcOffset;  // @23
  std::uint8_t lastAccessedUtcOffset;  // @24
  std::uint8_t reserved2[7];           // @25
};
static_assert(sizeof(EXFATFILEENTRY) == EXFAT_ENTRY_BYTES);
static_assert(offsetof(EXFATFILEENTRY, secondaryCount) == 1);
static_assert(offsetof(EXFATFILEENTRY, setChecksum) == 2);
static_assert(offsetof(EXFATFILEENTRY, fileAttributes) == 4);
static_assert(offsetof(EXFATFILEENTRY, createTimestamp) == 8);
static_assert(offsetof(EXFATFILEENTRY, lastModifiedTimestamp) == 12);
static_assert(offsetof(EXFATFILEENTRY, lastAccessedTimestamp) == 16);
static_assert(offsetof(EXFATFILEENTRY, create10msIncrement) == 20);
static_assert(offsetof(EXFATFILEENTRY, lastModified10msIncrement) == 21);
static_assert(offsetof(EXFATFILEENTRY, createUtcOffset) == 22);
static_assert(offsetof(EXFATFILEENTRY, lastModifiedUtcOffset) == 23);
static_assert(offsetof(EXFATFILEENTRY, lastAccessedUtcOffset) == 24);

// The first secondary entry of a set: where the data lies and how long it is.
struct EXFATSTREAMENTRY {
  std::uint8_t entryType;              // @0  0xC0, deleted 0x40
  std::uint8_t generalSecondaryFlags;  // @1  bit 0 allocation possible, bit 1 NoFatChain
  std::uint8_t reserved1;              // @2
  std::uint8_t nameLength;             // @3  characters of the name: 1 to 255
  std::uint16_t nameHash;              // @4  over the up-cased name
  std::uint16_t reserved2;             // @6
  std::uint64_t validDataLength;       // @8  bytes written; those after it read as zeros
  std::uint32_t reserved3;             // @16
  std::uint32_t firstCluster;          // @20 0 when nothing is allocated
  std::uint64_t dataLength;            // @24 bytes of the file; of a folder, its directory's
};
static_assert(sizeof(EXFATSTREAMENTRY) == EXFAT_ENTRY_BYTES);
static_assert(offsetof(EXFATSTREAMENTRY, generalSecondaryFlags) == 1);
static_assert(offsetof(EXFATSTREAMENTRY, nameLength) == 3);
static_assert(offsetof(EXFATSTREAMENTRY, nameHash) == 4);
static_assert(offsetof(EXFATSTREAMENTRY, validDataLength) == 8);
static_assert(offsetof(EXFATSTREAMENTRY, firstCluster) == 20);
static_assert(offsetof(EXFATSTREAMENTRY, dataLength) == 24);

inline constexpr std::uint8_t EXFAT_FLAG_ALLOCATION_POSSIBLE = 0x01;
inline constexpr std::uint8_t EXFAT_FLAG_NO_FAT_CHAIN = 0x02;

// Fifteen characters of the name; a set holds as many as the name needs.
struct EXFATNAMEENTRY {
  std::uint8_t entryType;              // @0  0xC1, deleted 0x41
  std::uint8_t generalSecondaryFlags;  // @1
  char16_t fileName[15];               // @2  UTF-16
};
static_assert(sizeof(EXFATNAMEENTRY) == EXFAT_ENTRY_BYTES);
static_assert(offsetof(EXFATNAMEENTRY, fileName) == 2);
inline constexpr std::size_t EXFAT_NAME_ENTRY_CHARACTERS = 15;

// The allocation bitmap (0x81) and up-case table (0x82) entries of the root
// share this shape for what the scan reads.
struct EXFATTABLEENTRY {
  std::uint8_t entryType;              // @0
  std::uint8_t flags;                  // @1  bitmap: bit 0 = the bitmap of the second FAT
  std::uint8_t reserved1[2];           // @2
  std::uint32_t tableChecksum;         // @4  up-case table only
  std::uint8_t reserved2[12];          // @8
  std::uint32_t firstCluster;          // @20
  std::uint64_t dataLength;            // @24
};
static_assert(sizeof(EXFATTABLEENTRY) == EXFAT_ENTRY_BYTES);
static_assert(offsetof(EXFATTABLEENTRY, flags) == 1);
static_assert(offsetof(EXFATTABLEENTRY, tableChecksum) == 4);
static_assert(offsetof(EXFATTABLEENTRY, firstCluster) == 20);
static_assert(offsetof(EXFATTABLEENTRY, dataLength) == 24);

// The volume label (0x83) of the root directory.
struct EXFATLABELENTRY {
  std::uint8_t entryType;              // @0
  std::uint8_t characterCount;         // @1  0 to 11
  char16_t volumeLabel[11];            // @2
  std::uint8_t reserved[8];            // @24
};
static_assert(sizeof(EXFATLABELENTRY) == EXFAT_ENTRY_BYTES);
static_assert(offsetof(EXFATLABELENTRY, characterCount) == 1);
static_assert(offsetof(EXFATLABELENTRY, volumeLabel) == 2);
inline constexpr std::size_t EXFAT_LABEL_CHARACTERS = 11;

#pragma pack(pop)

inline constexpr std::uint16_t EXFAT_ATTR_DIRECTORY = 0x10;
