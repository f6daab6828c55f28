#pragma once
// The layout of scan-information files (.qvs). All integers little-endian,
// all text UTF-16LE without terminator:
//   signature "TAF-" (4), marker 0x000055AA (4),
//   L (2) and the source name (2L), VOLUMEINFO (71),
//   the root's NODERECORD (44), M (2) and the root's name (2M),
//   then the groups of the tree. A group is every child of one folder in
//   sibling order, each as NODERECORD, K (2), name (2K) and, on FS_NONE,
//   FS_NTFS and FS_EXFAT volumes, its LOCATIONRECORDs. The root's group comes first; after a
//   group come, for each of its members with children in sibling order, that
//   member's group and all groups below it (depth first).
//   An optional block may follow the last group: SCANINFO_TIMES_TAG (4), a
//   count N (4) equal to the number of node records, and N signed 64-bit
//   modification times (NODE::modified), one for each node record in the
//   order the records stand. Files without it load with every time unknown.
#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/volume/node.h"
#include "engine/volume/volume_info.h"

inline constexpr std::array<std::uint8_t, 4> SCANINFO_TIMES_TAG = {'M', 'T', 'I', 'M'};
inline constexpr std::array<std::uint8_t, 8> SCANINFO_HEADER = {0x54, 0x41, 0x46, 0x2D, 0xAA, 0x55, 0x00, 0x00};

// Writers store 1 in every marker that is set. Readers test markers only for
// zero: files written elsewhere hold pointer values there.
inline constexpr std::uint32_t MARKER_SET = 1;

// No real tree is deeper: a path holds at most 32767 characters, and every
// level costs at least two of them (a name and a separator).
inline constexpr std::size_t SCANINFO_MAX_DEPTH = 16384;

#pragma pack(push, 1)
struct NODERECORD {
  std::uint64_t size;             // @0
  std::uint32_t nextMarker;       // @8  set when another node follows in the same group
  std::uint32_t childMarker;      // @12 set when the node's own group comes later
  std::uint32_t parentLink;       // @16 no meaning; written as 0, ignored on reading
  std::uint32_t locationsMarker;  // @20 set when location entries follow the name
  std::uint32_t id;               // @24
  std::uint32_t parentId;         // @28
  std::uint32_t nameLink;         // @32 no meaning; written as 0, ignored on reading
  std::uint16_t creationDate;     // @36
  std::uint16_t accessDate;       // @38
  std::uint8_t flags;             // @40
  std::uint8_t nameLength;        // @41 ignored on reading: the name's own count decides
  std::uint8_t checked;           // @42
  std::uint8_t carvedOrigin;      // @43
};
#pragma pack(pop)
static_assert(sizeof(NODERECORD) == 44);
static_assert(offsetof(NODERECORD, nextMarker) == 8);
static_assert(offsetof(NODERECORD, childMarker) == 12);
static_assert(offsetof(NODERECORD, parentLink) == 16);
static_assert(offsetof(NODERECORD, locationsMarker) == 20);
static_assert(offsetof(NODERECORD, id) == 24);
static_assert(offsetof(NODERECORD, parentId) == 28);
static_assert(offsetof(NODERECORD, nameLink) == 32);
static_assert(offsetof(NODERECORD, creationDate) == 36);
static_assert(offsetof(NODERECORD, accessDate) == 38);
static_assert(offsetof(NODERECORD, flags) == 40);
static_assert(offsetof(NODERECORD, nameLength) == 41);
static_assert(offsetof(NODERECORD, checked) == 42);
static_assert(offsetof(NODERECORD, carvedOrigin) == 43);

// Location entries are stored only for volumes whose nodes carry them: a
// whole disk's, and those of file systems that say so.
bool StoresLocations(std::uint8_t fileSystemKind);
