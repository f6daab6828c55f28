#pragma once
// Rebuilding the folder tree of an exFAT volume from its directories, for
// the deleted-files scan: deleted files and folders, with the live folders on
// the way to them; live files are walked, not listed.
#include <cstdint>
#include <functional>

#include "engine/exfat/exfat_volume.h"
#include "engine/volume/node.h"

// Asked after each item with the items done and found so far; false stops the scan.
using ExfatProgress = std::function<bool(std::uint64_t done, std::uint64_t total)>;

struct EXFATSCANRESULT {
  NODE* root = nullptr;  // "." (id = the root directory's first cluster) with Lost last; the caller frees it
  bool stopped = false;  // progress said stop; the tree holds what was found until then
};

// Walks the volume's folders from the root. What could not be read ends the
// directory it belongs to and is listed in volume.Unread().
EXFATSCANRESULT ScanExfatVolume(EXFATVOLUME& volume, const ExfatProgress& progress);

// Where an item of the scan keeps its Stream Extension: LOCATION firstSector
// is the volume sector holding it, attributeOffset its byte offset there.
std::uint64_t ExfatStreamOffset(const LOCATION& location, const EXFATGEOMETRY& geometry);
