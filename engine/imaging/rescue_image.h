#pragma once
// A rescue from start to end: the image and its map made (or reopened to go
// on), the passes run with progress and the run flag consulted before every
// read, the map written every few seconds and when the rescue ends, however
// it ends. Reads only through the source given; knows nothing of the rest of
// the engine.
#include <cstdint>
#include <functional>
#include <string>

#include "engine/imaging/rescue_progress.h"
#include "platform/source_device.h"

struct RESCUEREQUEST {
  std::string imagePath;          // the map lies beside it, at MapPathFor(imagePath)
  std::uint64_t sourceBytes = 0;  // the bytes of the source to rescue, from its first
  std::uint64_t imageBytes = 0;   // >= sourceBytes: the image's length; what lies past the source reads as zeros
  bool resume = false;            // go on from an existing image and its map instead of making new ones
  int retries = 0;                // passes over the bad sectors at the end
  double mapSeconds = 3.0;        // the longest time between two writes of the map
};

struct RESCUEHOOKS {
  std::function<bool()> goOn;                         // asked before every read; false stops
  std::function<void(const RESCUEPROGRESS&)> report;  // a few times a second, at each pass, and at the end
};

struct RESCUEOUTCOME {
  enum class End { Finished, Stopped, Failed };
  End end = End::Failed;
  int error = 0;            // errno of what failed, or EINVAL for a map that does not fit
  std::string errorText;    // what failed, on which file, and why
  RESCUEPROGRESS progress;  // the figures when it ended
  int firstReadError = 0;   // errno of the first failed read
  bool madeImage = false;   // the image was created by this run
  bool ran = false;         // the passes ran: the image and its map are there, the map true to the image
};

RESCUEOUTCOME RescueImage(platform::SourceDevice& source, const RESCUEREQUEST& request, const RESCUEHOOKS& hooks);
