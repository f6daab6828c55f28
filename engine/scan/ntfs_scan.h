#pragma once
// The NTFS scan: every record of the master file table, in disk order, turned
// into item nodes and hung under their parents through the id index.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "engine/volume/byte_reader.h"
#include "engine/volume/node.h"

// Reads the whole master file table along mftRunList, 128 records per read,
// and adds a node for every valid base record from record 11 on. Sends
// WM_PROGRESS (first record of the batch, mftRecordCount) after each read.
// A read failure or lack of memory ends the scan and keeps what it found.
// Frees mftRunList. Returns the run flag.
int ScanNtfs();

// The absolute sector of record recordNumber along mftRunList; nothing when
// the list ends first.
std::optional<std::uint64_t> LocateRecord(std::uint32_t recordNumber);

// Fills node's size and locations (and adds further stream nodes) from the
// data entries of the attribute list of a checked record, and its name and
// parent from a listed file name when the record itself holds none. May raise
// ReadFailure.
int ReadListedStreams(ByteSpan record, NODE& node);

// How many records a number of clusters holds, at most 0xFFFFFFFF.
std::uint32_t RecordsInClusters(std::uint64_t clusters);
