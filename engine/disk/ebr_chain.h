#pragma once
// The logical partitions of an extended partition: a chain of extended boot
// records, each holding one logical partition (relative to itself) and a link
// to the next record (relative to the extended partition's start).
#include <cstdint>
#include <string>
#include <vector>

#include "engine/disk/disk_reader.h"
#include "engine/disk/partition.h"

// No disk made by a partitioning tool holds more logical partitions.
inline constexpr std::size_t EBR_MAX_LOGICAL_PARTITIONS = 256;

// Appends the logical partitions of the extended partition at extendedStart
// to table, in chain order. Links are followed wherever they lead on the disk
// (some tools place records outside the extended partition's own range); the
// walk stops at a record it has read before, one outside the disk, one it
// cannot read or that lacks its signature, and after
// EBR_MAX_LOGICAL_PARTITIONS records. Each stop but the end of the chain adds
// a problem; the partitions found before it stay.
void WalkEbrChain(const DiskReader& disk, std::uint64_t extendedStart, PARTITIONTABLE& table);
