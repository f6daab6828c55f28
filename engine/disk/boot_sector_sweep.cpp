/*
 * Scans a source for boot sectors in 1 MiB chunks, looking only at each 512-byte-aligned sector. A
 * sector must first pass a cheap signature test and then ProbeBootSector; each hit is copied with
 * its byte offset. SweepBootSectors keeps every hit in a SWEEPRESULT, while FindBootSector returns
 * the first hit that a caller's predicate accepts. Both round the source size down to whole
 * 512-byte sectors and ask operation before each chunk whether to go on. After each chunk, both
 * report unread sectors and progress.
 */
#include "engine/disk/boot_sector_sweep.h"

#include <algorithm>
#include <cstring>

namespace {

// Large reads keep a disk streaming; 1 MiB is a whole number of sectors of
// every size a disk has.
constexpr std::size_t kChunkBytes = 1 << 20;

// This two-byte and one-byte test runs before ProbeBootSector, so most sectors are rejected
// without a full parse.
bool LooksLikeBootSector(const std::uint8_t* sector) {
  return sector[510] == 0x55 && sector[511] == 0xAA && (sector[0] == 0xEB || sector[0] == 0xE9);
}

// count is always a multiple of 512, so every sector read here lies inside buffer. Chunks arrive
// in increasing offset order, so candidates stay sorted by offset. Hits past SWEEP_MAX_CANDIDATES
// are only counted.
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

SWEEPRESULT SweepBootSectors(const SourceView& device, OPERATION& operation) {
  SWEEPRESULT result;
  // A partial trailing sector is never read. For example, a size of 1,000,100 bytes gives 1953
  // whole sectors, so total is 999,936.
  const std::uint64_t total = device.Size() / SWEEP_SECTOR_BYTES * SWEEP_SECTOR_BYTES;
  std::vector<std::uint8_t> buffer(kChunkBytes);
  for (std::uint64_t offset = 0; offset < total; offset += kChunkBytes) {
    if (!operation.Running()) return result;
    // Only the last chunk can be short; with total 999,936, the single chunk has count 999,936.
    const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(kChunkBytes, total - offset));
    // Sectors that cannot be read come back as zeros, which hold no boot sector.
    const READREPORT report = device.Read(offset, std::span(buffer).first(count), ReadEffort::Sectors);
    result.unreadableBytes += report.UnreadBytes();
    operation.NoteUnread(report);
    ProbeChunk(buffer.data(), count, offset, result);
    // Progress is counted in sectors; after the first full chunk it reports 2048 of total/512.
    operation.Progress((offset + count) / SWEEP_SECTOR_BYTES, total / SWEEP_SECTOR_BYTES);
  }
  // This line is reached only when no stop was requested. An empty source skips the loop and
  // completes with no candidates.
  result.completed = true;
  return result;
}

std::optional<BOOTCANDIDATE> FindBootSector(const SourceView& device, std::uint64_t from,
                                            const std::function<bool(const BOOTCANDIDATE&)>& wanted,
                                            OPERATION& operation) {
  const std::uint64_t end = device.Size() / SWEEP_SECTOR_BYTES * SWEEP_SECTOR_BYTES;
  // An unaligned or out-of-range start returns nothing without reading anything.
  if (from % SWEEP_SECTOR_BYTES != 0 || from >= end) return std::nullopt;
  std::vector<std::uint8_t> buffer(kChunkBytes);
  for (std::uint64_t offset = from; offset < end; offset += kChunkBytes) {
    if (!operation.Running()) return std::nullopt;
    const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(kChunkBytes, end - offset));
    operation.NoteUnread(device.Read(offset, std::span(buffer).first(count), ReadEffort::Sectors));
    for (std::size_t at = 0; at < count; at += SWEEP_SECTOR_BYTES) {
      const std::uint8_t* sector = buffer.data() + at;
      if (!LooksLikeBootSector(sector)) continue;
      std::optional<PROBEDVOLUME> probed = ProbeBootSector(ByteSpan(sector, SWEEP_SECTOR_BYTES));
      if (!probed) continue;
      BOOTCANDIDATE candidate;
      candidate.offset = offset + at;
      candidate.probed = *probed;
      std::memcpy(candidate.bytes.data(), sector, SWEEP_SECTOR_BYTES);
      // The first accepted hit ends the search at once. Later sectors of this chunk are not
      // examined, and progress is not reported for this chunk.
      if (wanted(candidate)) return candidate;
    }
    // Progress counts only the sectors from from on, so it runs from 0 to (end - from)/512.
    operation.Progress((offset + count - from) / SWEEP_SECTOR_BYTES, (end - from) / SWEEP_SECTOR_BYTES);
  }
  return std::nullopt;
}
