#pragma once
// The writers of recovered file contents, one per way the scans locate data.
// Each reads the source as the scan located the item, puts exactly the item's
// size into out and returns 1. A read error raises ReadFailure, a write error
// WriteFailure; either ends the whole save.
#include "engine/scan/item_output.h"
#include "engine/volume/node.h"
#include "engine/volume/run.h"

// Items of the FAT scan: along the FAT chain when it matches the size, else
// consecutive clusters from the first one (a deleted file's chain is gone).
int WriteFatFile(const NODE& node, ItemOutput& out);
// Items of the NTFS scan: every piece of the data stream the locations name.
int WriteNtfsFile(const NODE& node, ItemOutput& out);
// Plain non-resident data along runs; sparse runs become zeros.
int WriteRuns(const NODE& node, ItemOutput& out, const RUN* runs);
// Compressed data: units of 2^exponent clusters, each stored plain, LZNT1
// compressed, or sparse (zeros).
int WriteCompressedRuns(const NODE& node, ItemOutput& out, const RUN* runs, std::uint32_t exponent);
// Items of the signature search: consecutive sectors from the first one.
int WriteCarvedFile(const NODE& node, ItemOutput& out);
