#pragma once
// A disk's partitions and the volumes a search found, as text and JSON.
#include <cstdint>
#include <string>

#include "cli/json_writer.h"
#include "engine/disk/partition.h"
#include "engine/disk/volume_search.h"
#include "engine/volume/source_view.h"

// Each partition with what recognition finds at its start.
void WritePartitionsJson(JsonWriter& json, const SourceView& device, const PARTITIONTABLE& table);
std::string PartitionsText(const SourceView& device, const PARTITIONTABLE& table);

// A found volume's place in sectors of sourceSectorBytes, the source's own
// sectors that --offset counts in (a volume may use larger sectors than its
// source: 4096-byte ones in an image read in 512-byte sectors).
std::uint64_t SourceSector(std::uint64_t volumeSector, std::uint16_t volumeSectorBytes, std::uint32_t sourceSectorBytes);

// The volumes with their starts in the source's sectors of sourceSectorBytes.
void WriteFoundVolumesJson(JsonWriter& json, const VOLUMESEARCH& search, std::uint32_t sourceSectorBytes);
std::string FoundVolumesText(const VOLUMESEARCH& search, std::uint32_t sourceSectorBytes);

// The table's problems on stderr, one "Warning: " line each.
void WarnAboutTable(const PARTITIONTABLE& table);
