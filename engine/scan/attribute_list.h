#pragma once
// Attribute lists: where a record too full for its attributes says which
// records hold them. The scan and the master-file-table layout read only the
// file-name (0x30) and data (0x80) entries of a list.
#include <cstdint>
#include <vector>

#include "engine/scan/attribute_walk.h"
#include "engine/volume/source_view.h"
#include "engine/volume/volume.h"

// A file-name or data entry of an attribute list.
struct LISTENTRY {
  std::uint32_t type = 0;          // 0x30 or 0x80
  std::uint64_t startingVcn = 0;   // first cluster of the stream the listed piece holds
  std::uint32_t recordNumber = 0;  // low 32 bits of the entry's record reference
  std::uint16_t attributeId = 0;   // id of the attribute within that record
};

// The file-name and data entries of list bytes, in order. The walk passes
// over the other types below 0x80 and stops at a type above it, at an unknown
// type, and at an entry that is shorter than its header or reaches past the bytes.
std::vector<LISTENTRY> ReadListEntries(ByteSpan listBytes);

// The file-name and data entries of an attribute-list attribute: its value when resident,
// otherwise its clusters read from the source as one stream (cut to the list's
// size), so entries that straddle a cluster boundary are read whole. What
// cannot be read reads as zeros (ending the list there) and goes to unread.
std::vector<LISTENTRY> ReadListedEntries(const Volume& volume, const ATTRIBUTEVIEW& list, READREPORT& unread);
