#pragma once
// Printing the volume record, shared by every command that shows a source.
#include <string>

#include "cli/json_writer.h"
#include "engine/volume/volume_info.h"

// Writes "fileSystem" and "volume" keys into the open JSON object.
void WriteVolumeJson(JsonWriter& json, const VOLUMEINFO& info);
// The same as "name: value" lines.
std::string VolumeText(const VOLUMEINFO& info);
