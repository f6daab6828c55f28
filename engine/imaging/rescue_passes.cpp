// Design note. A failing drive may not last, and every failed read costs
// time (a drive retries internally for up to seconds) and wears it further.
// So the readable areas are copied first, in large reads; a bad area is left
// as soon as it is met and delimited later from its other side; and only then
// is the unreadable remainder narrowed down sector by sector:
//
// - Copying, pass 1 (forward): large reads through non-tried areas. A large
//   read that fails is not blamed as a whole: its good start is kept and the
//   rest is read again in clusters, so a bad sector costs one small block to
//   trim, not a large one. A failed cluster becomes non-trimmed, and the pass
//   skips ahead (the skip doubles while reads keep failing), leaving the
//   skipped bytes non-tried.
// - Pass 2 (backward) reads each skipped area from its end and stops at its
//   first error, which delimits the bad area from behind; pass 3 (forward)
//   reads what is still untried without skipping.
// - Trimming reads each failed block sector by sector from both edges up to
//   the first bad sector on each side; the middle becomes non-scraped.
// - Scraping reads every remaining sector of those middles once.
// - Retrying reads the bad sectors again, forward then backward, N times.
//
// Every decision is written into the map before the next read, so the map is
// the whole state: a stopped rescue goes on from its phase, pass and position.
#include "engine/imaging/rescue_passes.h"

#include <algorithm>

namespace {

struct Pass {
  RescueReader& reader;
  RescueMap& map;
  const RESCUESETTINGS& settings;
  RescueSteering& steering;
};

std::uint64_t RoundDown(std::uint64_t value, std::uint64_t unit) { return value - value % unit; }

// Tells the map what is read next and asks whether to read it.
bool Step(Pass& pass, std::uint64_t position) {
  pass.map.position = position;
  return pass.steering.GoOn();
}

// The end of a forward read of up to size bytes from start: on a multiple of
// size where that leaves something to read, so large reads stay aligned.
std::uint64_t ForwardEnd(std::uint64_t start, std::uint64_t size, std::uint64_t limit) {
  return limit - start > size ? RoundDown(start + size, size) : limit;
}

// The start of a backward read of up to size bytes ending at end.
std::uint64_t BackwardStart(std::uint64_t end, std::uint64_t size, std::uint64_t floor) {
  return end - floor <= size ? floor : std::max(RoundDown(end - 1, size), floor);
}

// Pass 1 (skipping) and pass 3 (sweeping) of the copying phase.
bool CopyForward(Pass& pass, bool skipping) {
  const RESCUESETTINGS& settings = pass.settings;
  std::uint64_t position = pass.map.position;
  std::uint64_t carefulUntil = 0;  // reads starting before this stay cluster-sized
  std::uint64_t skip = settings.firstSkip;
  while (std::optional<BYTEEXTENT> block = pass.map.NextWith(BlockStatus::NonTried, position)) {
    std::uint64_t start = block->offset;
    if (!Step(pass, start)) return false;
    std::uint64_t size = start < carefulUntil ? settings.clusterRead : settings.largeRead;
    std::uint64_t end = ForwardEnd(start, size, block->End());
    RescueReader::Outcome outcome = pass.reader.Read({start, end - start});
    if (!outcome.failed) {
      position = end;
      skip = settings.firstSkip;
      continue;
    }
    std::uint64_t failedAt = start + outcome.goodBytes;
    if (end - failedAt > settings.clusterRead) {  // a large read: look for the error in clusters
      position = failedAt;
      carefulUntil = end;
      continue;
    }
    pass.map.Mark({failedAt, end - failedAt}, BlockStatus::NonTrimmed);
    position = end;
    if (skipping) {
      position = pass.map.Size() - end > skip ? end + skip : pass.map.Size();
      skip = std::min(skip * 2, settings.maxSkip);
    }
    carefulUntil = position + settings.largeRead;
  }
  return true;
}

// Pass 2: each non-tried area from its end, up to its first error.
bool CopyBackward(Pass& pass) {
  const RESCUESETTINGS& settings = pass.settings;
  std::uint64_t position = pass.map.position;
  std::uint64_t carefulFrom = UINT64_MAX;  // reads ending after this stay cluster-sized
  while (std::optional<BYTEEXTENT> block = pass.map.PreviousWith(BlockStatus::NonTried, position)) {
    std::uint64_t end = block->End();
    if (!Step(pass, end)) return false;
    std::uint64_t size = end > carefulFrom ? settings.clusterRead : settings.largeRead;
    std::uint64_t start = BackwardStart(end, size, block->offset);
    RescueReader::Outcome outcome = pass.reader.Read({start, end - start});
    if (!outcome.failed) {
      position = start;
      continue;
    }
    std::uint64_t failedAt = start + outcome.goodBytes;
    if (end - failedAt > settings.clusterRead) {
      position = end;
      carefulFrom = failedAt;
      continue;
    }
    pass.map.Mark({failedAt, end - failedAt}, BlockStatus::NonTrimmed);
    position = block->offset;  // the rest of this area waits for pass 3
    carefulFrom = position > settings.largeRead ? position - settings.largeRead : 0;
  }
  return true;
}

// The sector ending at end, or what of it lies at or after floor.
BYTEEXTENT SectorBefore(const RescueReader& reader, std::uint64_t end, std::uint64_t floor) {
  std::uint64_t start = std::max(reader.SectorAt(end - 1).offset, floor);
  return {start, end - start};
}

// Reads one sector; a failure marks it bad. True when it was read.
bool ReadSector(Pass& pass, BYTEEXTENT sector) {
  if (!pass.reader.Read(sector).failed) return true;
  pass.map.Mark(sector, BlockStatus::Bad);
  return false;
}

bool Trim(Pass& pass) {
  std::uint64_t position = 0;
  while (std::optional<BYTEEXTENT> block = pass.map.NextWith(BlockStatus::NonTrimmed, position)) {
    std::uint64_t start = block->offset;
    std::uint64_t end = block->End();
    while (start < end) {
      BYTEEXTENT sector = pass.reader.SectorAt(start);
      sector.length = std::min(sector.End(), end) - start;
      sector.offset = start;
      if (!Step(pass, start)) return false;
      start = sector.End();
      if (!ReadSector(pass, sector)) break;
    }
    while (end > start) {
      BYTEEXTENT sector = SectorBefore(pass.reader, end, start);
      if (!Step(pass, sector.offset)) return false;
      end = sector.offset;
      if (!ReadSector(pass, sector)) break;
    }
    if (start < end) pass.map.Mark({start, end - start}, BlockStatus::NonScraped);
    position = block->End();
  }
  return true;
}

// Reads every sector of every block of status once, forward or backward,
// from the map's position on.
bool ReadEachSector(Pass& pass, BlockStatus status, bool forward) {
  std::uint64_t position = pass.map.position;
  while (true) {
    std::optional<BYTEEXTENT> block =
        forward ? pass.map.NextWith(status, position) : pass.map.PreviousWith(status, position);
    if (!block) return true;
    BYTEEXTENT sector = forward ? pass.reader.SectorAt(block->offset) : SectorBefore(pass.reader, block->End(), 0);
    sector.offset = std::max(sector.offset, block->offset);
    sector.length = std::min(sector.End(), block->End()) - sector.offset;
    if (!Step(pass, sector.offset)) return false;
    position = forward ? sector.End() : sector.offset;
    ReadSector(pass, sector);
  }
}

void Enter(RescueMap& map, RescuePhase phase, int number, std::uint64_t position) {
  map.phase = phase;
  map.pass = number;
  map.position = position;
}

bool Copy(Pass& pass, int firstPass) {
  for (int number = firstPass; number <= RESCUE_COPY_PASSES; ++number) {
    if (number != firstPass) Enter(pass.map, RescuePhase::Copying, number, number == 2 ? pass.map.Size() : 0);
    bool done = number == 2 ? CopyBackward(pass) : CopyForward(pass, number == 1);
    if (!done) return false;
  }
  return true;
}

bool Retry(Pass& pass, int firstPass, bool resuming) {
  for (int number = firstPass; number <= pass.settings.retries; ++number) {
    bool forward = number % 2 == 1;
    if (number != firstPass || !resuming) Enter(pass.map, RescuePhase::Retrying, number, forward ? 0 : pass.map.Size());
    if (!ReadEachSector(pass, BlockStatus::Bad, forward)) return false;
  }
  return true;
}

}  // namespace

RESCUESETTINGS DefaultRescueSettings(std::uint64_t size, std::uint32_t sectorSize, int retries) {
  RESCUESETTINGS settings;
  std::uint64_t sector = sectorSize == 0 ? 512 : sectorSize;
  settings.largeRead = std::max<std::uint64_t>(RoundDown(settings.largeRead, sector), sector);
  settings.clusterRead = std::max<std::uint64_t>(RoundDown(settings.clusterRead, sector), sector);
  settings.firstSkip = std::max<std::uint64_t>(RoundDown(settings.firstSkip, sector), sector);
  // A skip of up to a hundredth of the source, so a bad area a fraction of
  // its size is crossed in a handful of reads.
  settings.maxSkip = std::clamp<std::uint64_t>(RoundDown(size / 100, sector), settings.firstSkip, 1ULL << 30);
  settings.retries = std::max(retries, 0);
  return settings;
}

bool RunRescuePasses(RescueReader& reader, RescueMap& map, const RESCUESETTINGS& settings, RescueSteering& steering) {
  Pass pass{reader, map, settings, steering};
  RescuePhase phase = map.phase;
  int number = map.pass;
  bool resuming = true;
  if (phase == RescuePhase::Finished) {  // a finished rescue may still retry its bad sectors
    phase = RescuePhase::Retrying;
    number = 1;
    resuming = false;
  }
  if (phase == RescuePhase::Copying) {
    if (!Copy(pass, number)) return false;
    phase = RescuePhase::Trimming;
  }
  if (phase == RescuePhase::Trimming) {
    Enter(map, RescuePhase::Trimming, 1, 0);
    if (!Trim(pass)) return false;
    phase = RescuePhase::Scraping;
  }
  if (phase == RescuePhase::Scraping) {
    Enter(map, RescuePhase::Scraping, 1, 0);
    if (!ReadEachSector(pass, BlockStatus::NonScraped, true)) return false;
    phase = RescuePhase::Retrying;
    number = 1;
    resuming = false;
  }
  if (!Retry(pass, number, resuming)) return false;
  Enter(map, RescuePhase::Finished, 1, 0);
  return true;
}
