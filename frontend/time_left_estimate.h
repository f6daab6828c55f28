#pragma once
// The rate and the time left of one phase of an operation, as the progress
// dialog shows them.
//
// Design note: early in a scan the rate swings (the first folders, the file
// table read first, a disk spinning up), and time left taken from the first
// seconds was minutes off. No rule can tell at five seconds whether a slow
// start lasts; so the rate is measured over the last ten seconds only, an
// estimate is shown only once a whole window of progress has been seen and
// the finish times predicted in the last few seconds agree, and from then on
// the estimate is smoothed: it counts down and takes up changes gently, and
// it is never taken back.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>

class TimeLeftEstimate {
 public:
  // A new phase: nothing measured yet.
  void Restart();
  // One second has passed; done of total so far.
  void Tick(std::uint64_t done, std::uint64_t total);

  // Units per second over the last seconds; nothing before the first progress.
  std::optional<double> Rate() const;
  // Seconds left, once the estimate has settled; nothing before.
  std::optional<double> SecondsLeft() const;

  // Seconds the rate is measured over, and seen with progress before any estimate.
  static constexpr std::size_t kWindow = 10;
  // Predicted finish times that must agree before an estimate is shown, and how closely.
  static constexpr std::size_t kAgreeing = 4;
  static constexpr double kAgreement = 0.2;

 private:
  void Settle(double remaining);

  std::deque<std::uint64_t> done_;      // done at each of the last kWindow + 1 ticks, oldest first
  std::deque<double> finishes_;         // predicted finish, in ticks of the phase, of the last kAgreeing ticks
  std::uint64_t ticks_ = 0;             // ticks of the phase
  std::uint64_t ticksWithProgress_ = 0; // ticks since the first progress
  std::optional<double> smoothed_;      // seconds left, once settled
};
