/*
 * Estimates the seconds left from progress samples, one per Tick, which the decay by 1 below
 * treats as one second. Tick keeps a window of done counts for the rate and collects predicted
 * finish ticks until kAgreeing of them agree. Settle then fixes the estimate, and later ticks
 * blend in new estimates at weight 0.3. SecondsLeft stays empty until an estimate has settled.
 */
#include "frontend/time_left_estimate.h"

#include <algorithm>
#include <cmath>

namespace {

// Weight of a new estimate in the smoothed one.
constexpr double kNewWeight = 0.3;

}  // namespace

void TimeLeftEstimate::Restart() { *this = TimeLeftEstimate(); }

void TimeLeftEstimate::Tick(std::uint64_t done, std::uint64_t total) {
  // Progress that went back (a counter reset inside a phase) starts afresh.
  if (!done_.empty() && done < done_.back()) Restart();
  ++ticks_;
  if (done != 0 || ticksWithProgress_ != 0) ++ticksWithProgress_;
  done_.push_back(done);
  if (done_.size() > kWindow + 1) done_.pop_front();
  // Reaching the total pins the estimate at 0 without needing a rate.
  if (total != 0 && done >= total) {
    smoothed_ = 0;
    return;
  }
  const std::optional<double> rate = Rate();
  if (!rate) return;
  const double remaining = static_cast<double>(total - done) / *rate;
  if (smoothed_) {
    // A second has passed since the last estimate.
    smoothed_ = (1 - kNewWeight) * std::max(*smoothed_ - 1, 0.0) + kNewWeight * remaining;
    return;
  }
  // Finishes are stored as absolute tick numbers, so predictions from different ticks can be
  // compared directly.
  finishes_.push_back(static_cast<double>(ticks_) + remaining);
  if (finishes_.size() > kAgreeing) finishes_.pop_front();
  if (ticksWithProgress_ < kWindow || finishes_.size() < kAgreeing) return;
  const auto [earliest, latest] = std::minmax_element(finishes_.begin(), finishes_.end());
  // Agreement is relative to what remains, with a floor of one second, so near the end a small
  // spread does not block settling.
  if (*latest - *earliest <= kAgreement * std::max(remaining, 1.0)) Settle(remaining);
}

void TimeLeftEstimate::Settle(double remaining) {
  smoothed_ = remaining;
  finishes_.clear();
}

std::optional<double> TimeLeftEstimate::Rate() const {
  if (done_.size() < 2 || done_.back() <= done_.front()) return std::nullopt;
  // The average gain per tick across the window; for example, samples 100, 130 and 160 give 30.
  return static_cast<double>(done_.back() - done_.front()) / static_cast<double>(done_.size() - 1);
}

std::optional<double> TimeLeftEstimate::SecondsLeft() const { return smoothed_; }
