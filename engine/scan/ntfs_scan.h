#pragma once
// The NTFS scan: every record of the master file table, in disk order, turned
// into item nodes and hung under their parents through the scan's id index.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "engine/scan/scan_job.h"
#include "engine/volume/byte_reader.h"
#include "engine/volume/node.h"

// Reads the whole master file table along the volume's table runs, 128
// records per read, and adds a node for every valid base record from record
// 11 on. Tells the host its progress (first record of the batch, the table's
// record count) after each read. Records that cannot be read are passed over and
// recorded in the job's operation; lack of memory ends the scan and keeps what
// it found. Once the table is read, streams of deleted files whose attribute
// lists lost pieces kept in freed extension records get them back (see
// ntfs_extension.h). Returns whether the scan ran to its end (0 when it was
// stopped).
int ScanNtfs(SCANJOB& job);

// The absolute sector of record recordNumber along the volume's table runs;
// nothing when the runs end first.
std::optional<std::uint64_t> LocateRecord(const Volume& volume, std::uint32_t recordNumber);

// Fills node's size and locations (and adds further stream nodes) from the
// data entries of the attribute list of a checked record, and its name and
// parent from a listed file name when the record itself holds none. What
// cannot be read goes to unread.
int ReadListedStreams(const Volume& volume, ByteSpan record, NODE& node, READREPORT& unread);

// How many records a number of clusters holds, at most 0xFFFFFFFF.
std::uint32_t RecordsInClusters(const VOLUMEGEOMETRY& volume, std::uint64_t clusters);
