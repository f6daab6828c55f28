#pragma once
// One pass over a whole source, start to end, collecting every sector that
// reads as a boot sector of a registered file system. What those sectors
// mean (a volume's start, or a backup copy) is for the volume search to decide.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "engine/disk/boot_probe.h"
#include "engine/volume/operation.h"
#include "engine/volume/source_view.h"

inline constexpr std::size_t SWEEP_SECTOR_BYTES = 512;  // boot sectors start at multiples of this
// Bounds the memory of a pass over a source made of boot sectors; no real
// disk holds this many volumes and copies.
inline constexpr std::size_t SWEEP_MAX_CANDIDATES = 1 << 16;

struct BOOTCANDIDATE {
  std::uint64_t offset = 0;                           // byte offset in the source
  PROBEDVOLUME probed;
  std::array<std::uint8_t, SWEEP_SECTOR_BYTES> bytes{};  // the sector as read
};

struct SWEEPRESULT {
  std::vector<BOOTCANDIDATE> candidates;  // by offset; at most SWEEP_MAX_CANDIDATES
  std::uint64_t droppedCandidates = 0;    // boot sectors found past that bound
  std::uint64_t unreadableBytes = 0;      // in 512-byte sectors that failed to read; swept past
  bool completed = false;                 // false when the operation was stopped
};

// Boot sectors carry 0x55AA at byte 510 and a jump at byte 0; only sectors
// with both are probed. Progress goes to operation in 512-byte sectors, once
// per chunk read; it is asked before each chunk whether to go on, and what
// could not be read is noted in it.
SWEEPRESULT SweepBootSectors(const SourceView& device, OPERATION& operation);

// The first boot sector at or after byte from (a multiple of 512) that wanted
// accepts, by one pass towards the end of device that stops there; nothing
// when none is found or operation is stopped first. Progress and unread
// sectors go to operation as in SweepBootSectors.
std::optional<BOOTCANDIDATE> FindBootSector(const SourceView& device, std::uint64_t from,
                                            const std::function<bool(const BOOTCANDIDATE&)>& wanted,
                                            OPERATION& operation);
