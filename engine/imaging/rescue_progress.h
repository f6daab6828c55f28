#pragma once
// How far a rescue has got, in the figures a person watching it needs: what
// is in the image, what could not be read, what is still to be tried, what
// the rescue is doing, how fast it reads and how long it may still take.
#include <cstdint>
#include <deque>
#include <optional>

#include "engine/imaging/rescue_map.h"

struct RESCUEPROGRESS {
  RescuePhase phase = RescuePhase::Copying;
  int pass = 1;       // >= 1
  int passCount = 1;  // passes of this phase (copying 3, retrying as asked, else 1)
  std::uint64_t position = 0;
  std::uint64_t size = 0;     // bytes of the source being rescued
  std::uint64_t rescued = 0;  // finished: in the image
  std::uint64_t nonTried = 0;
  std::uint64_t nonTrimmed = 0;
  std::uint64_t nonScraped = 0;
  std::uint64_t bad = 0;              // read sector by sector and failed
  std::uint64_t failedAreas = 0;      // runs of failed blocks
  std::uint64_t readErrors = 0;       // failed reads in this run
  double seconds = 0;                 // since this run started
  double readRate = 0;                // bytes rescued per second, over the last seconds
  std::optional<double> secondsLeft;  // nothing while no estimate can be made

  // Bytes whose reads failed so far (non-trimmed, non-scraped and bad).
  std::uint64_t FailedBytes() const { return nonTrimmed + nonScraped + bad; }
  // Bytes whose fate is known: read, or failed sector by sector.
  std::uint64_t SettledBytes() const { return rescued + bad; }
};

// The figures of map; rates and times are left for RescueClock.
RESCUEPROGRESS ProgressOf(const RescueMap& map, int retries);

// The rates over a window of the last few seconds.
class RescueRates {
 public:
  // Adds a sample taken at seconds into the run, and fills in progress's
  // read rate and time left.
  void Sample(double seconds, RESCUEPROGRESS& progress);

 private:
  struct Point {
    double seconds;
    std::uint64_t rescued;
    std::uint64_t settled;
  };
  std::deque<Point> window_;  // oldest first, spanning at most kWindowSeconds
};
