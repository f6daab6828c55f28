#pragma once
// The label a found volume is listed under. FAT: the root directory's
// volume-label entry (what current systems rename), else the boot sector's
// label unless it is "NO NAME"; NTFS: the volume-name attribute of the
// $Volume record. Bounded reads; "" when there is no label or it cannot be read.
#include <cstdint>
#include <string>

#include "engine/volume/byte_reader.h"
#include "platform/source_device.h"

std::string ReadVolumeLabel(platform::SourceDevice& device, std::uint64_t volumeOffset, ByteSpan bootSector);
