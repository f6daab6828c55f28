#pragma once
// A GPT entry array: checked against its header's CRC and read into partitions.
#include <cstdint>
#include <string>

#include "engine/disk/gpt_header.h"
#include "engine/disk/partition.h"
#include "engine/volume/byte_reader.h"

// Appends the used entries of array (the sectors from header.entriesLba on)
// to table in table order. False, with nothing appended, when the array is
// shorter than the header says or fails its CRC check. An entry that ends
// before it starts is left out, with a problem.
bool ReadGptEntries(ByteSpan array, const GPTHEADERVALUE& header, PARTITIONTABLE& table);

// "EBD0A0A2-B9E5-4433-87C0-68B6B72699C7": the first three fields are stored
// little-endian, the last two as bytes.
std::string GuidText(ByteSpan guid);
