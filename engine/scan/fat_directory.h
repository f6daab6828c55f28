#pragma once
// Turning the bytes of one FAT directory cluster into recovered items.
#include "engine/volume/byte_reader.h"
#include "engine/volume/node.h"

#include <string>

// A long name being collected. Writers let a run of long-name entries cross
// from one cluster of a directory into the next, so what the end of one
// cluster cut off is handed on to the parse of the next.
struct LONGNAMERUN {
  std::u16string name;  // the pieces so far, at most MAX_NAME_LENGTH characters
  bool open = false;    // the buffer ended inside the run
};

// Adds folder's children found in buffer (one cluster, or the whole FAT16
// root area): deleted files, deleted folders and live folders; live files are
// left out. run comes in empty for a directory's first buffer and carries a
// long name from each buffer to the next. Returns 1 when the directory ends in
// this buffer (end marker, garbage, or a first cluster that now belongs to
// another folder), 0 when the next cluster of the chain is to be read.
int ParseDirectoryEntries(ByteSpan buffer, NODE* folder, LONGNAMERUN& run);

// The first cluster a short entry names (high word at 0x14, low word at 0x1A).
std::uint32_t EntryFirstCluster(ByteSpan entry);
