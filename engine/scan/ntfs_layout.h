#pragma once
// The on-disk layouts of an NTFS master-file-table record that the scan reads.
// The structs are never overlaid on disk bytes: they only name the offsets, and
// every field is read through byte_reader.h at offsetof(...), bounds-checked.
#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

// Header of a FILE record.
struct FILERECORDHEADER {
  std::uint32_t signature;         // @0x00 "FILE"
  std::uint16_t usaOffset;         // @0x04 offset of the update sequence array
  std::uint16_t usaCount;          // @0x06 entries of that array, the sequence number included
  std::uint64_t logSequence;       // @0x08
  std::uint16_t sequenceNumber;    // @0x10
  std::uint16_t linkCount;         // @0x12
  std::uint16_t firstAttribute;    // @0x14 offset of the first attribute
  std::uint16_t recordFlags;       // @0x16 bit 0 in use, bit 1 directory
  std::uint32_t bytesInUse;        // @0x18
  std::uint32_t bytesAllocated;    // @0x1C
  std::uint64_t baseRecord;        // @0x20 0 for a base record
};

// The part of an attribute header that resident and non-resident ones share.
struct ATTRIBUTEHEADER {
  std::uint32_t type;              // @0x00 0xFFFFFFFF ends the list
  std::uint32_t length;            // @0x04 bytes of the whole attribute
  std::uint8_t nonResident;        // @0x08
  std::uint8_t nameLength;         // @0x09 characters of the attribute's name
  std::uint16_t nameOffset;        // @0x0A
  std::uint16_t attributeFlags;    // @0x0C 0x0001 compressed
  std::uint16_t attributeId;       // @0x0E
};

struct RESIDENTATTRIBUTE {
  ATTRIBUTEHEADER header;          // @0x00
  std::uint32_t valueLength;       // @0x10
  std::uint16_t valueOffset;       // @0x14 from the attribute's start
  std::uint16_t indexedFlag;       // @0x16
};

struct NONRESIDENTATTRIBUTE {
  ATTRIBUTEHEADER header;          // @0x00
  std::uint64_t startingVcn;       // @0x10 first cluster of the stream this piece holds
  std::uint64_t lastVcn;           // @0x18 last cluster of the stream this piece holds
  std::uint16_t runListOffset;     // @0x20 from the attribute's start
  std::uint16_t compressionUnit;   // @0x22 exponent: a unit is 2^n clusters
  std::uint32_t padding;           // @0x24
  std::uint64_t allocatedSize;     // @0x28
  std::uint64_t realSize;          // @0x30 bytes of the stream; 0 in continuation pieces
  std::uint64_t initializedSize;   // @0x38
};

// Value of a standard-information attribute (only the dates are read).
struct STANDARDINFORMATION {
  std::uint64_t creationTime;      // @0x00 FILETIME
  std::uint64_t modificationTime;  // @0x08
  std::uint64_t mftChangeTime;     // @0x10
  std::uint64_t accessTime;        // @0x18
};

// Value of a file-name attribute; the UTF-16 name follows the header.
struct FILENAMEVALUE {
  std::uint64_t parentReference;   // @0x00 record number (48 bits) and sequence number (16 bits)
  std::uint64_t times[4];          // @0x08
  std::uint64_t allocatedSize;     // @0x28
  std::uint64_t realSize;          // @0x30
  std::uint32_t fileFlags;         // @0x38
  std::uint32_t reparse;           // @0x3C
  std::uint8_t nameLength;         // @0x40 characters
  std::uint8_t nameSpace;          // @0x41 2 = MS-DOS 8.3 name
  // @0x42 the name
};

// One entry of an attribute list.
struct ATTRIBUTELISTENTRY {
  std::uint32_t type;              // @0x00
  std::uint16_t entryLength;       // @0x04
  std::uint8_t nameLength;         // @0x06
  std::uint8_t nameOffset;         // @0x07
  std::uint64_t startingVcn;       // @0x08
  std::uint64_t recordReference;   // @0x10 low 32 bits: the record number
  std::uint16_t attributeId;       // @0x18
};

#pragma pack(pop)

static_assert(sizeof(FILERECORDHEADER) == 0x28);
static_assert(offsetof(FILERECORDHEADER, usaOffset) == 0x04);
static_assert(offsetof(FILERECORDHEADER, usaCount) == 0x06);
static_assert(offsetof(FILERECORDHEADER, sequenceNumber) == 0x10);
static_assert(offsetof(FILERECORDHEADER, firstAttribute) == 0x14);
static_assert(offsetof(FILERECORDHEADER, recordFlags) == 0x16);
static_assert(offsetof(FILERECORDHEADER, bytesInUse) == 0x18);
static_assert(offsetof(FILERECORDHEADER, bytesAllocated) == 0x1C);
static_assert(offsetof(FILERECORDHEADER, baseRecord) == 0x20);
static_assert(sizeof(ATTRIBUTEHEADER) == 0x10);
static_assert(offsetof(ATTRIBUTEHEADER, length) == 0x04);
static_assert(offsetof(ATTRIBUTEHEADER, nonResident) == 0x08);
static_assert(offsetof(ATTRIBUTEHEADER, nameLength) == 0x09);
static_assert(offsetof(ATTRIBUTEHEADER, nameOffset) == 0x0A);
static_assert(offsetof(ATTRIBUTEHEADER, attributeFlags) == 0x0C);
static_assert(offsetof(ATTRIBUTEHEADER, attributeId) == 0x0E);
static_assert(sizeof(RESIDENTATTRIBUTE) == 0x18);
static_assert(offsetof(RESIDENTATTRIBUTE, valueLength) == 0x10);
static_assert(offsetof(RESIDENTATTRIBUTE, valueOffset) == 0x14);
static_assert(sizeof(NONRESIDENTATTRIBUTE) == 0x40);
static_assert(offsetof(NONRESIDENTATTRIBUTE, startingVcn) == 0x10);
static_assert(offsetof(NONRESIDENTATTRIBUTE, lastVcn) == 0x18);
static_assert(offsetof(NONRESIDENTATTRIBUTE, runListOffset) == 0x20);
static_assert(offsetof(NONRESIDENTATTRIBUTE, compressionUnit) == 0x22);
static_assert(offsetof(NONRESIDENTATTRIBUTE, allocatedSize) == 0x28);
static_assert(offsetof(NONRESIDENTATTRIBUTE, realSize) == 0x30);
static_assert(sizeof(STANDARDINFORMATION) == 0x20);
static_assert(offsetof(STANDARDINFORMATION, accessTime) == 0x18);
static_assert(sizeof(FILENAMEVALUE) == 0x42);
static_assert(offsetof(FILENAMEVALUE, nameLength) == 0x40);
static_assert(offsetof(FILENAMEVALUE, nameSpace) == 0x41);
static_assert(sizeof(ATTRIBUTELISTENTRY) == 0x1A);
static_assert(offsetof(ATTRIBUTELISTENTRY, entryLength) == 0x04);
static_assert(offsetof(ATTRIBUTELISTENTRY, startingVcn) == 0x08);
static_assert(offsetof(ATTRIBUTELISTENTRY, recordReference) == 0x10);
static_assert(offsetof(ATTRIBUTELISTENTRY, attributeId) == 0x18);

inline constexpr std::uint32_t FILE_SIGNATURE = 0x454C4946;  // "FILE"
inline constexpr std::uint32_t ATTR_END = 0xFFFFFFFF;
inline constexpr std::uint32_t ATTR_STANDARD_INFORMATION = 0x10;
inline constexpr std::uint32_t ATTR_ATTRIBUTE_LIST = 0x20;
inline constexpr std::uint32_t ATTR_FILE_NAME = 0x30;
inline constexpr std::uint32_t ATTR_DATA = 0x80;
inline constexpr std::uint32_t ATTR_LAST_KNOWN = 0x100;
inline constexpr std::uint16_t RECORD_IN_USE = 0x0001;
inline constexpr std::uint16_t RECORD_DIRECTORY = 0x0002;
inline constexpr std::uint16_t ATTRIBUTE_COMPRESSED = 0x0001;
inline constexpr std::uint8_t NAMESPACE_DOS = 2;
inline constexpr std::uint64_t VCN_NONE = ~std::uint64_t{0};

// The types a record may hold: 0x10, 0x20, ... 0x100.
constexpr bool IsKnownAttributeType(std::uint32_t type) {
  return type >= 0x10 && type <= ATTR_LAST_KNOWN && type % 0x10 == 0;
}
