#pragma once
// Turning the bytes of one FAT directory cluster into recovered items.
#include "engine/volume/byte_reader.h"
#include "engine/volume/node.h"

// Adds folder's children found in buffer (one cluster, or the whole FAT16
// root area): deleted files, deleted folders and live folders; live files are
// left out. Returns 1 when the directory ends in this buffer (end marker,
// garbage, or a first cluster that now belongs to another folder), 0 when the
// next cluster of the chain is to be read.
int ParseDirectoryEntries(ByteSpan buffer, NODE* folder);

// The first cluster a short entry names (high word at 0x14, low word at 0x1A).
std::uint32_t EntryFirstCluster(ByteSpan entry);
