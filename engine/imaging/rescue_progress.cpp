/*
 * Turns a rescue map into the figures shown to someone watching, then adds rates from a sliding
 * window of samples. ProgressOf copies the phase, pass, position and per-status byte counts
 * straight from the map. RescueRates::Sample, fed each new progress in time order, keeps recent
 * points and measures the read rate and time left against the oldest one kept.
 */
#include "engine/imaging/rescue_progress.h"

#include "engine/imaging/rescue_passes.h"

namespace {

constexpr double kWindowSeconds = 10.0;

}  // namespace

RESCUEPROGRESS ProgressOf(const RescueMap& map, int retries) {
  RESCUEPROGRESS progress;
  progress.phase = map.phase;
  progress.pass = map.pass;
  // While retrying, the count is at least the current pass, so a run that goes on past the retries
  // asked for never shows a pass above its count.
  progress.passCount = map.phase == RescuePhase::Copying    ? RESCUE_COPY_PASSES
                       : map.phase == RescuePhase::Retrying ? std::max(retries, map.pass)
                                                            : 1;
  progress.position = map.position;
  progress.size = map.Size();
  progress.rescued = map.BytesWith(BlockStatus::Finished);
  progress.nonTried = map.BytesWith(BlockStatus::NonTried);
  progress.nonTrimmed = map.BytesWith(BlockStatus::NonTrimmed);
  progress.nonScraped = map.BytesWith(BlockStatus::NonScraped);
  progress.bad = map.BytesWith(BlockStatus::Bad);
  progress.failedAreas = map.FailedAreas();
  return progress;
}

void RescueRates::Sample(double seconds, RESCUEPROGRESS& progress) {
  window_.push_back({seconds, progress.rescued, progress.SettledBytes()});
  while (window_.size() > 2 && seconds - window_[1].seconds >= kWindowSeconds) window_.pop_front();
  progress.seconds = seconds;
  const Point& first = window_.front();
  double span = seconds - first.seconds;
  if (span <= 0) return;
  progress.readRate = static_cast<double>(progress.rescued - first.rescued) / span;
  double settledRate = static_cast<double>(progress.SettledBytes() - first.settled) / span;
  std::uint64_t unsettled = progress.size - progress.SettledBytes();
  // Time left is unsettled bytes over the settled rate; with nothing settled lately it keeps its
  // earlier value.
  if (unsettled == 0) {
    progress.secondsLeft = 0.0;
  } else if (settledRate > 0) {
    progress.secondsLeft = static_cast<double>(unsettled) / settledRate;
  }
}
