#pragma once
// The volume --offset SECTOR names when none opens with its boot sector at
// that sector. The numbers `volumes` prints must all work there: a volume's
// start, though its boot sector is gone, and the place of a backup boot
// sector it was found by.
#include <cstdint>
#include <optional>
#include <string>

#include "engine/disk/volume_search.h"
#include "engine/volume/source_view.h"

// In this order: the volume whose backup boot sector lies at sector; the one
// that starts there by a partition entry or a backup copy where its file
// system keeps one; else, when sector holds no boot sector, the one a search
// from there finds by a backup copy pointing back at it (said on stderr
// first, with progress, and stopped by Ctrl-C). sector counts in the
// device's own sectors.
std::optional<FOUNDVOLUME> VolumeForOffset(const SourceView& device, std::uint64_t sector, const std::string& source);
