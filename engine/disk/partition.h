#pragma once
// A disk's partitions as values: what a partition scheme read, in the order
// the table gives them, and what was wrong with the table on the way.
#include <cstdint>
#include <string>
#include <vector>

struct PARTITION {
  std::uint32_t index = 0;        // 1-based place in PARTITIONTABLE::partitions, set once the table is read
  std::string type;               // "0x07" on MBR, the type GUID on GPT
  std::string name;               // GPT partition name; "" on MBR
  std::uint64_t startSector = 0;  // in the table's sector size, from the disk's start
  std::uint64_t sectorCount = 0;  // > 0
};

struct PARTITIONTABLE {
  std::string scheme;                 // "mbr" or "gpt"
  std::uint32_t sectorSize = 512;     // the unit of every sector number in the table
  std::vector<PARTITION> partitions;  // MBR: primaries in table order, then logicals in chain order
  std::vector<std::string> problems;  // damage found, each with what was done about it
};
