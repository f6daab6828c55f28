#pragma once
// A disk's partitions and the volumes a search found, as text and JSON.
#include <string>

#include "cli/json_writer.h"
#include "engine/disk/partition.h"
#include "engine/disk/volume_search.h"
#include "engine/volume/source_view.h"

// Each partition with what recognition finds at its start.
void WritePartitionsJson(JsonWriter& json, const SourceView& device, const PARTITIONTABLE& table);
std::string PartitionsText(const SourceView& device, const PARTITIONTABLE& table);

void WriteFoundVolumesJson(JsonWriter& json, const VOLUMESEARCH& search);
std::string FoundVolumesText(const VOLUMESEARCH& search);

// The table's problems on stderr, one "Warning: " line each.
void WarnAboutTable(const PARTITIONTABLE& table);
