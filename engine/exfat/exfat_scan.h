#pragma once
// Rebuilding the folder tree of an exFAT volume from its directories, for
// the deleted-files scan: deleted files and folders, with the live folders on
// the way to them; live files are walked, not listed.
#include <cstdint>
#include <functional>
#include <optional>

#include "engine/exfat/exfat_volume.h"
#include "engine/volume/node.h"

// Asked after each item with the items done and found so far; false stops the scan.
using ExfatProgress = std::function<bool(std::uint64_t done, std::uint64_t total)>;

// Walks the volume's folders from the root into root (made by
// CreateRootAndLost with the root directory's first cluster as its id). What
// could not be read ends the directory it belongs to and is listed in
// volume.Unread(). False when progress said stop; the tree then holds what
// was found until then.
bool ScanExfatVolume(EXFATVOLUME& volume, NODE* root, const ExfatProgress& progress);

// Where an item of the scan keeps its Stream Extension: LOCATION firstSector
// is the device sector holding it (in the volume's sector size),
// attributeOffset its byte offset there. The entry's offset from the
// volume's start; nothing for a location before the volume.
std::optional<std::uint64_t> ExfatStreamOffset(const LOCATION& location, const EXFATVOLUME& volume);
