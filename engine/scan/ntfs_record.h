#pragma once
// One NTFS master-file-table record: checking it and repairing its update
// sequence, and turning it into item nodes (name, parent, dates, data streams).
// The scan applies this to every record; the extraction checks a record again
// before it reads the data attribute a LOCATION points at.
#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/volume/byte_reader.h"
#include "engine/volume/node.h"
#include "engine/volume/volume_geometry.h"

// The update sequence guards each 512-byte block of a record, whatever the
// sector size; sectorsPerFileRecord counts these blocks.
inline constexpr std::size_t NTFS_BLOCK_BYTES = 512;

// Bytes of one file record: NTFS_BLOCK_BYTES x sectorsPerFileRecord.
std::size_t FileRecordBytes(const VOLUMEGEOMETRY& volume);
// Source sectors one file record spans; 0 when a record is not a whole number
// of sectors (smaller than a sector), which the scan cannot address.
std::uint32_t FileRecordSectors(const VOLUMEGEOMETRY& volume);

// Checks that record (exactly one record: its size is the record's) is a
// well-formed FILE record and repairs its update sequence in place. Returns 1
// when valid, 0 otherwise (the buffer may then be partly repaired). A record
// whose attributes cannot all be stepped over is invalid.
int CheckFileRecord(std::span<std::uint8_t> record);

// Fills node's flags, dates, name and parentId from a checked record. Returns 1
// when the record holds an attribute list, 0 otherwise.
int ReadNameAndDates(ByteSpan record, NODE& node);

// Fills node's size and locations from the data attributes of a checked record
// at sector recordSector; each further data stream becomes a copy of node
// linked after it through next. Returns 1.
int ReadDataStreams(ByteSpan record, NODE& node, std::uint64_t recordSector);

// A further stream of the same item: a copy of previous's name, dates, ids and
// flags, appended at the end of first's next chain.
NODE* AddStreamNode(NODE& first, const NODE& previous);
// Unlinks and frees every stream node after first whose size is 0.
void DropEmptyStreams(NODE& first);
// Frees node and every stream node after it.
void FreeStreamChain(NODE* node);
