#pragma once
// Turning the bytes of one FAT directory cluster into recovered items.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "engine/scan/fat_chain.h"
#include "engine/volume/byte_reader.h"
#include "engine/volume/node.h"

// What the parse of one directory carries from each of its buffers to the
// next. Writers let a run of long-name entries cross from one cluster into
// the next, so what the end of one cluster cut off is handed on; and the
// folders already listed are found by first cluster, so a directory of tens
// of thousands of entries costs no more per entry than a small one.
struct DIRECTORYPARSE {
  explicit DIRECTORYPARSE(const VOLUMEGEOMETRY& volume)
      : rootId(volume.fatKind), clusterLimit(FatClusterLimit(volume)) {}

  std::uint32_t rootId;        // the root's id; clusters at or below it are no entry's
  std::uint32_t clusterLimit;  // one past the volume's highest cluster
  std::u16string longName;  // the pieces so far, at most MAX_NAME_LENGTH characters
  bool longNameOpen = false;  // the last buffer ended inside a run of long-name entries
  std::unordered_map<std::uint32_t, NODE*> folders;  // this directory's folder children by id
  // The short entries' 11 name bytes met so far, each with the checksum its
  // long name carries. A writer keeps them unique within one directory.
  std::unordered_set<std::string> shortNames;
};

// Adds folder's children found in buffer (one cluster, or the whole FAT16
// root area): deleted files, deleted folders and live folders; live files are
// left out. parse starts empty for a directory's first buffer and is handed
// from each buffer to the next. Returns 1 when the directory ends in this
// buffer (end marker, garbage, or a first cluster that now belongs to another
// folder), 0 when the next cluster of the chain is to be read.
int ParseDirectoryEntries(ByteSpan buffer, NODE* folder, DIRECTORYPARSE& parse);

// The first cluster a short entry names (high word at 0x14, low word at 0x1A).
std::uint32_t EntryFirstCluster(ByteSpan entry);

// True when buffer (one cluster) reads as a run of directory entries that
// carries on a directory rather than starting one: it does not open with "."
// and "..", holds at least one entry, and every entry up to the end marker is
// a well-formed long-name or short entry. Used to tell the clusters that once
// continued a deleted folder from file data that lies after it.
bool LooksLikeDirectoryContinuation(ByteSpan buffer);

// True when a short entry in buffer, up to the end marker, bears a name the
// directory parsed into parse already holds. Such a cluster cannot carry on
// that directory: it belongs to another folder whose files were named alike.
bool RepeatsShortName(ByteSpan buffer, const DIRECTORYPARSE& parse);
