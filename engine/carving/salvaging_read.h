#pragma once
// The signature search's one way to read the source. A read that fails is
// tried again in smaller pieces, down to single sectors; a sector that cannot
// be read at all is handed out as zeros and counted, so the search passes
// over bad sectors instead of ending at the first one.
#include <cstddef>
#include <cstdint>

// Reads sectorCount sectors of sectorSize bytes from firstSector into buffer.
// Returns how many of them could not be read (and were zero-filled).
std::uint64_t ReadSectorsSalvaging(std::uint8_t* buffer, std::size_t sectorCount, std::uint64_t firstSector,
                                   std::uint32_t sectorSize);
