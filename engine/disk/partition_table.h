#pragma once
// Reading a disk's partition table. Each scheme is one entry of the table
// below; the first that recognises the disk reads it.
#include <optional>
#include <span>

#include "engine/disk/disk_reader.h"
#include "engine/disk/partition.h"
#include "engine/volume/source_view.h"

struct PARTITIONSCHEME {
  const char* name;  // "mbr", "gpt"
  // The scheme's table on disk, or nothing when the disk does not use the scheme.
  std::optional<PARTITIONTABLE> (*read)(const DiskReader& disk);
};

std::span<const PARTITIONSCHEME> PartitionSchemes();

// The sector size a disk's table counts in: the device's own for a block
// device; for an image, 512 unless a GPT header sits at 4096-byte sector 1
// or at the last 4096-byte sector and not at the 512-byte ones, or the first
// primary MBR partition holds a volume of 4096-byte sectors at its start
// counted in those sectors and none counted in 512-byte ones.
std::uint32_t DiskSectorSize(const SourceView& device);

// The partition table of device, or nothing when no scheme recognises it.
// Partitions are numbered, and each one that ends beyond the disk or
// overlaps another adds a problem; all of them stay listed.
std::optional<PARTITIONTABLE> ReadPartitionTable(const SourceView& device);

// Defined beside each scheme's structures.
std::optional<PARTITIONTABLE> ReadMbrScheme(const DiskReader& disk);
std::optional<PARTITIONTABLE> ReadGptScheme(const DiskReader& disk);
