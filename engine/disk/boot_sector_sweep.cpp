#include "engine/disk/boot_sector_sweep.h"

#include <algorithm>
#include <cstring>

namespace {

// Large reads keep a disk streaming; 1 MiB is a whole number of sectors of
// every size a disk has.
constexpr std::size_t kChunkBytes = 1 << 20;

bool LooksLikeBootSector(const std::uint8_t* sector) {
  return sector[510] == 0x55 && sector[511] == 0xAA && (sector[0] == 0xEB || sector[0] == 0xE9);
}

// Reads count bytes at offset; where the whole read fails, each 512-byte
// sector is read on its own and those that fail are left zero and counted.
void ReadChunk(platform::SourceDevice& device, std::uint64_t offset, std::uint8_t* buffer, std::size_t count,
               SWEEPRESULT& result) {
  platform::ReadResult whole = device.ReadAt(offset, buffer, count);
  if (whole.error == 0 && whole.bytesRead == count) return;
  for (std::size_t at = 0; at < count; at += SWEEP_SECTOR_BYTES) {
    platform::ReadResult one = device.ReadAt(offset + at, buffer + at, SWEEP_SECTOR_BYTES);
    if (one.error == 0 && one.bytesRead == SWEEP_SECTOR_BYTES) continue;
    std::memset(buffer + at, 0, SWEEP_SECTOR_BYTES);
    result.unreadableBytes += SWEEP_SECTOR_BYTES;
  }
}

void ProbeChunk(const std::uint8_t* buffer, std::size_t count, std::uint64_t offset, SWEEPRESULT& result) {
  for (std::size_t at = 0; at < count; at += SWEEP_SECTOR_BYTES) {
    const std::uint8_t* sector = buffer + at;
    if (!LooksLikeBootSector(sector)) continue;
    std::optional<PROBEDVOLUME> probed = ProbeBootSector(ByteSpan(sector, SWEEP_SECTOR_BYTES));
    if (!probed) continue;
    if (result.candidates.size() == SWEEP_MAX_CANDIDATES) {
      ++result.droppedCandidates;
      continue;
    }
    BOOTCANDIDATE candidate;
    candidate.offset = offset + at;
    candidate.probed = *probed;
    std::memcpy(candidate.bytes.data(), sector, SWEEP_SECTOR_BYTES);
    result.candidates.push_back(candidate);
  }
}

}  // namespace

SWEEPRESULT SweepBootSectors(platform::SourceDevice& device, const SWEEPHOOKS& hooks) {
  SWEEPRESULT result;
  const std::uint64_t total = device.SizeInBytes() / SWEEP_SECTOR_BYTES * SWEEP_SECTOR_BYTES;
  std::vector<std::uint8_t> buffer(kChunkBytes);
  for (std::uint64_t offset = 0; offset < total; offset += kChunkBytes) {
    if (hooks.keepGoing && !hooks.keepGoing()) return result;
    std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(kChunkBytes, total - offset));
    ReadChunk(device, offset, buffer.data(), count, result);
    ProbeChunk(buffer.data(), count, offset, result);
    if (hooks.progress) hooks.progress(offset + count, total);
  }
  result.completed = true;
  return result;
}
