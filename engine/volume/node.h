#pragma once
// One recovered item and the places its data lies. Millions of these exist
// after a scan of a large volume, so a NODE stays small (at most 104 bytes plus
// its name when that is longer than the string's inline buffer).
#include <cstddef>
#include <cstdint>
#include <string>

class Volume;

struct LOCATION {
  std::uint64_t firstSector = 0;      // NTFS: sector of the MFT record holding the data attribute; carved: first sector
  LOCATION* next = nullptr;
  std::uint16_t attributeOffset = 0;  // byte offset of that attribute within the record; 0 for carved files
};

// The 14-byte form of a LOCATION inside scan-information files.
#pragma pack(push, 1)
struct LOCATIONRECORD {
  std::uint32_t firstSectorLow;   // @0
  std::uint32_t firstSectorHigh;  // @4
  std::uint32_t next;             // @8  1 when another entry follows, 0 for the last
  std::uint16_t attributeOffset;  // @12
};
#pragma pack(pop)
static_assert(sizeof(LOCATIONRECORD) == 14);
static_assert(offsetof(LOCATIONRECORD, firstSectorHigh) == 4);
static_assert(offsetof(LOCATIONRECORD, next) == 8);
static_assert(offsetof(LOCATIONRECORD, attributeOffset) == 12);

enum NodeFlag : std::uint8_t {
  NODE_LIVE = 1,    // bit 0: in use, not deleted
  NODE_FOLDER = 2,  // bit 1: a folder
};

enum CarvedOrigin : std::uint8_t {
  ORIGIN_FILE_SYSTEM = 0,
  ORIGIN_CARVED_RAW = 1,     // carved from a source without a file system
  ORIGIN_CARVED_VOLUME = 2,  // carved from a volume with a recognised file system
};

inline constexpr std::uint32_t PARENT_UNKNOWN = 0xFFFFFFFF;
inline constexpr std::size_t MAX_NAME_LENGTH = 255;

struct NODE {
  std::uint64_t size = 0;          // bytes of a file; 0 for folders
  NODE* next = nullptr;            // next sibling
  NODE* child = nullptr;           // first child
  NODE* parent = nullptr;          // null only for the root (and for nodes not yet attached)
  LOCATION* locations = nullptr;   // owned list, in the order added
  const Volume* volume = nullptr;  // the volume the item was found on; null until its scan ends
  std::uint32_t id = 0;            // NTFS record number, FAT first cluster, carved first sector, or a fixed id
  std::uint32_t parentId = 0;      // id of the containing folder; PARENT_UNKNOWN when not known
  std::u16string name;             // at most MAX_NAME_LENGTH characters (see SetNodeName)
  std::int64_t modified = 0;       // last modification, 100 ns steps since 1601-01-01 UTC; 0 when unknown
  std::uint16_t creationDate = 0;  // MS-DOS date, 0 when unknown
  std::uint16_t accessDate = 0;    // MS-DOS date, 0 when unknown
  std::uint8_t flags = 0;          // NodeFlag bits; NTFS items may carry further record-flag bits
  std::uint8_t checked = 0;        // non-zero = chosen for saving
  std::uint8_t carvedOrigin = 0;   // a CarvedOrigin

  std::uint8_t nameLength() const { return static_cast<std::uint8_t>(name.size()); }
  bool IsFolder() const { return (flags & NODE_FOLDER) != 0; }
  bool IsLive() const { return (flags & NODE_LIVE) != 0; }
};
static_assert(sizeof(NODE) <= 104);
