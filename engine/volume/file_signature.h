#pragma once
// One known file type of the signature search. The same 848-byte layout is
// used in the catalogue file and in memory.
#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct FILESIGNATURE {
  std::uint8_t reserved0;        // @0
  std::uint8_t selected;         // @1   1 = chosen for the search
  std::uint8_t patternLength;    // @2   1..255 signature bytes
  std::uint16_t patternOffset;   // @3   offset of the signature bytes within a sector
  std::uint8_t pattern[256];     // @5
  std::uint8_t reserved1[257];   // @261
  char typeName[256];            // @518 NUL-terminated
  char extension[32];            // @774 without the dot, NUL-terminated
  std::uint32_t defaultSize;     // @806 size of a carved file when nothing else is known
  std::uint32_t userSize;        // @810 size chosen on the file-type page
  std::uint32_t foundSize;       // @814 size measured by a recogniser; 0 = not measured
  std::uint32_t skipLength;      // @818 bytes the search may step over after a find
  std::uint8_t skipFlag;         // @822 non-zero = skipLength is valid
  std::uint8_t reserved2;        // @823
  char category[16];             // @824 NUL-terminated
  std::uint32_t typeNumber;      // @840 selects the recogniser
  std::uint32_t next;            // @844 in the file: non-zero for all but the last record
};
#pragma pack(pop)

static_assert(sizeof(FILESIGNATURE) == 848);
static_assert(offsetof(FILESIGNATURE, selected) == 1);
static_assert(offsetof(FILESIGNATURE, patternLength) == 2);
static_assert(offsetof(FILESIGNATURE, patternOffset) == 3);
static_assert(offsetof(FILESIGNATURE, pattern) == 5);
static_assert(offsetof(FILESIGNATURE, reserved1) == 261);
static_assert(offsetof(FILESIGNATURE, typeName) == 518);
static_assert(offsetof(FILESIGNATURE, extension) == 774);
static_assert(offsetof(FILESIGNATURE, defaultSize) == 806);
static_assert(offsetof(FILESIGNATURE, userSize) == 810);
static_assert(offsetof(FILESIGNATURE, foundSize) == 814);
static_assert(offsetof(FILESIGNATURE, skipLength) == 818);
static_assert(offsetof(FILESIGNATURE, skipFlag) == 822);
static_assert(offsetof(FILESIGNATURE, category) == 824);
static_assert(offsetof(FILESIGNATURE, typeNumber) == 840);
static_assert(offsetof(FILESIGNATURE, next) == 844);
