#pragma once
// The signature search: every sector of a volume is compared with the
// patterns of the selected file types, and each confirmed find becomes a lost
// file under "Raw Data/<category>/<extension>".
#include <cstdint>
#include <vector>

#include "engine/scan/scan_job.h"
#include "engine/volume/file_signature.h"
#include "engine/volume/node.h"

// Searches the job's volume (a whole disk, or a volume from its first sector
// to its last) for the given types, adding "Raw Data" below the job's root.
// Progress goes to the host as the sectors searched so far and the sectors
// to search (both 64-bit). Unreadable sectors are passed over
// and recorded in the job's operation. Returns 1 when the whole volume was
// searched, 0 when the user stopped it.
int CarveSignatures(SCANJOB& job, const std::vector<FILESIGNATURE>& signatures);

// Adds one found file starting at firstSector below rawData: measuredSize
// bytes long, or, when that is 0, as long as the record's sizes say. Returns 1.
int AddCarvedFile(const Volume& volume, NODE* rawData, std::uint64_t firstSector, const FILESIGNATURE& record,
                  std::uint64_t measuredSize);
