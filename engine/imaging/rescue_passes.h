#pragma once
// The rescue passes: what gets read, in which order and in what sizes, so
// that the readable parts of a failing source are copied first and fast, and
// every sector that can be read is read in the end.
#include <cstdint>

#include "engine/imaging/rescue_map.h"
#include "engine/imaging/rescue_reader.h"

struct RESCUESETTINGS {
  // A multiple of the sector size; reads in good areas. Larger reads save
  // calls, but past the processor's cache each byte costs more to copy twice
  // (into the buffer and on into the image): 128 KiB measured best.
  std::uint64_t largeRead = 128 << 10;
  std::uint64_t clusterRead = 64 << 10;  // a multiple of the sector size, <= largeRead; reads near errors
  std::uint64_t firstSkip = 64 << 10;    // skipped after the first failed read in a row
  std::uint64_t maxSkip = 1 << 30;       // >= firstSkip; the skip doubles up to this
  int retries = 0;                       // >= 0; passes over the bad sectors at the end
};

// The settings for a source of size bytes read in sectors of sectorSize.
RESCUESETTINGS DefaultRescueSettings(std::uint64_t size, std::uint32_t sectorSize, int retries);

// Consulted before every read, once the map's phase, pass and position say
// what is about to be read.
class RescueSteering {
 public:
  virtual ~RescueSteering() = default;
  // False stops the rescue before the read.
  virtual bool GoOn() = 0;
};

// Copying in three passes (forward skipping past errors, backward over what
// was skipped, forward over whatever is left), trimming the edges of failed
// blocks, scraping the rest of them sector by sector, then the retries.
// Starts at the phase, pass and position the map holds and marks the map as
// it goes. True when every phase has run, false when steering stopped it.
// Raises ImageWriteFailure.
bool RunRescuePasses(RescueReader& reader, RescueMap& map, const RESCUESETTINGS& settings, RescueSteering& steering);

// The number of copying passes.
inline constexpr int RESCUE_COPY_PASSES = 3;
