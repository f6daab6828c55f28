#pragma once
// One pass over a whole source, start to end, collecting every sector that
// reads as a FAT12/16/32 or NTFS boot sector. What those sectors mean (a
// volume's start, or a backup copy) is for the volume search to decide.
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/disk/boot_probe.h"
#include "platform/source_device.h"

inline constexpr std::size_t SWEEP_SECTOR_BYTES = 512;  // boot sectors start at multiples of this
// Bounds the memory of a pass over a source made of boot sectors; no real
// disk holds this many volumes and copies.
inline constexpr std::size_t SWEEP_MAX_CANDIDATES = 1 << 16;

struct BOOTCANDIDATE {
  std::uint64_t offset = 0;                           // byte offset in the source
  PROBEDVOLUME probed;
  std::array<std::uint8_t, SWEEP_SECTOR_BYTES> bytes{};  // the sector as read
};

struct SWEEPHOOKS {
  // Bytes swept so far and in all; called once per chunk read.
  std::function<void(std::uint64_t done, std::uint64_t total)> progress;
  // Asked before each chunk; false stops the sweep there.
  std::function<bool()> keepGoing;
};

struct SWEEPRESULT {
  std::vector<BOOTCANDIDATE> candidates;  // by offset; at most SWEEP_MAX_CANDIDATES
  std::uint64_t droppedCandidates = 0;    // boot sectors found past that bound
  std::uint64_t unreadableBytes = 0;      // in 512-byte sectors that failed to read; swept past
  bool completed = false;                 // false when keepGoing stopped it
};

// Boot sectors carry 0x55AA at byte 510 and a jump at byte 0; only sectors
// with both are probed.
SWEEPRESULT SweepBootSectors(platform::SourceDevice& device, const SWEEPHOOKS& hooks);
