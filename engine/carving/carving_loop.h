#pragma once
// The signature search: every sector of the open source is compared with the
// patterns of the selected file types (engine.signatureList), and each
// confirmed find becomes a lost file under "Raw Data/<category>/<extension>".
#include <cstdint>

#include "engine/volume/file_signature.h"
#include "engine/volume/node.h"

// Searches the whole source. Progress goes to the host as WM_PROGRESS with
// the first sector of the part about to be read and the total sector count
// (both 64-bit). Frees the selected list. Sectors that cannot be read are
// searched as zeros, and the host is told their number once at the end.
// Returns the run flag: 1 when the whole source was searched, 0 when the
// user stopped it.
int CarveSignatures();

// Adds one found file starting at firstSector below rawData: measuredSize
// bytes long, or, when that is 0, as long as the record's sizes say. Returns 1.
int AddCarvedFile(NODE* rawData, std::uint64_t firstSector, const FILESIGNATURE& record,
                  std::uint64_t measuredSize);
