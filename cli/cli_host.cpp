/*
 * Draws the command line's progress and problem lines on stderr and turns stop signals into the
 * cleared run flag. Phase ends any open bar line and restarts the clock that DrawProgress uses for
 * rate and time left. Progress draws through DrawProgress until an imaging has reported once; from
 * then on only ImagingStatus draws. Both bars redraw in place after a carriage return, at most
 * every 100 ms, and only when stderr is a terminal and quiet is off. lineOpen_ marks a bar line
 * still waiting for its newline, so FinishProgress, called before every other stderr line and on
 * destruction, can end it.
 */
#include "cli/cli_host.h"

#include <cstdio>

#include "cli/terminal_text.h"
#include "frontend/problem_text.h"
#include "engine/imaging/image_space.h"
#include "engine/imaging/map_format.h"
#include "engine/imaging/rescue_progress.h"
#include "engine/session/session.h"
#include "platform/console.h"
#include "platform/stop_signals.h"

// A terminal closed under the program, or a polite kill, stops it as Ctrl-C
// does: an unfinished image is kept with its map and the file being saved is
// ended, instead of both being left cut off under their final names.
void InstallInterruptHandler() {
  platform::WatchStopSignals(session.runFlag);
  platform::IgnoreFileSizeSignal();
}

bool WasInterrupted() { return platform::StopSignalArrived(); }

std::string FormatDuration(double seconds) {
  // Negative input becomes zero and fractions are dropped: 3725.9 gives "1:02:05". Hours have no
  // upper bound, so 100 hours prints "100:00:00".
  auto total = static_cast<unsigned long long>(seconds < 0 ? 0 : seconds);
  char text[32];
  std::snprintf(text, sizeof text, "%llu:%02llu:%02llu", total / 3600, total / 60 % 60, total % 60);
  return text;
}

CliHost::CliHost(bool quiet)
    : quiet_(quiet), terminal_(platform::StandardErrorIsTerminal()), phaseStart_(std::chrono::steady_clock::now()) {}

// Ends an open bar line, so text printed after the host is gone starts on its own line.
CliHost::~CliHost() { FinishProgress(); }

// Restarting the clock makes the rate and time left count only this phase's work.
void CliHost::Phase(std::uint32_t phase, std::uint32_t phases) {
  FinishProgress();
  phase_ = phase;
  phases_ = phases;
  phaseStart_ = std::chrono::steady_clock::now();
  if (!quiet_) std::fprintf(stderr, "Processing phase %u of %u\n", phase_, phases_);
}

void CliHost::Progress(std::uint64_t done, std::uint64_t total) {
  // imaging_ is never cleared, so once ImagingStatus has run, Progress draws nothing for this
  // host's lifetime.
  if (!imaging_) DrawProgress(done, total);
}

void CliHost::ImagingStatus(const RESCUEPROGRESS& progress) {
  imaging_ = true;
  if (quiet_) return;
  auto phase = static_cast<char>(progress.phase);
  if (phase != imagingPhase_ || progress.pass != imagingPass_) {
    imagingPhase_ = phase;
    imagingPass_ = progress.pass;
    // A change to the Finished phase updates the stored phase and pass but prints no line.
    if (progress.phase != RescuePhase::Finished) {
      FinishProgress();
      std::fprintf(stderr, "%s\n", DescribePhase(progress.phase, progress.pass).c_str());
    }
  }
  if (!terminal_) return;
  auto now = std::chrono::steady_clock::now();
  // After FinishProgress lineOpen_ is false, so the first draw of a new line always happens; later
  // draws wait at least 100 ms.
  if (lineOpen_ && now - lastDraw_ < std::chrono::milliseconds(100)) return;
  lastDraw_ = now;
  // A size of zero shows a full bar. Example: 0.37 fills int(7.4) = 7 of 20 cells with '#' and 13
  // with '.'.
  double fraction =
      progress.size == 0 ? 1.0 : static_cast<double>(progress.SettledBytes()) / static_cast<double>(progress.size);
  constexpr int kWidth = 20;
  std::string bar(static_cast<std::size_t>(fraction * kWidth), '#');
  bar.resize(kWidth, '.');
  std::string left = progress.secondsLeft ? FormatDuration(*progress.secondsLeft) + " left" : "--:--:-- left";
  std::string rate = DescribeBytes(static_cast<std::uint64_t>(progress.readRate));
  // \033[K clears to the end of the line, so a shorter line leaves no tail of the longer one
  // before it.
  std::fprintf(stderr, "\r[%s] %3.0f%%  rescued %s  unreadable %s in %llu areas  %s/s  %s\033[K", bar.c_str(),
               fraction * 100.0, DescribeBytes(progress.rescued).c_str(), DescribeBytes(progress.FailedBytes()).c_str(),
               static_cast<unsigned long long>(progress.failedAreas), rate.c_str(), left.c_str());
  lineOpen_ = true;
}

void CliHost::DrawProgress(std::uint64_t done, std::uint64_t total) {
  if (quiet_ || !terminal_) return;
  auto now = std::chrono::steady_clock::now();
  if (lineOpen_ && now - lastDraw_ < std::chrono::milliseconds(100)) return;
  lastDraw_ = now;
  double elapsed = std::chrono::duration<double>(now - phaseStart_).count();
  // A zero total shows 0% and done beyond total is capped at 100%. Example: 300 of 1,200 after 10
  // s gives 30/s, 7 of 30 cells filled, and 900 / 30 = 30 s, "0:00:30 left".
  double fraction = total == 0 ? 0.0 : static_cast<double>(done) / static_cast<double>(total);
  if (fraction > 1.0) fraction = 1.0;
  double rate = elapsed > 0 ? static_cast<double>(done) / elapsed : 0.0;
  double left = rate > 0 && total > done ? static_cast<double>(total - done) / rate : 0.0;
  constexpr int kWidth = 30;
  int filled = static_cast<int>(fraction * kWidth);
  std::string bar(static_cast<std::size_t>(filled), '#');
  bar.resize(kWidth, '.');
  std::fprintf(stderr, "\r[%s] %3.0f%%  %.0f/s  %s left ", bar.c_str(), fraction * 100.0, rate,
               FormatDuration(left).c_str());
  lineOpen_ = true;
}

void CliHost::FinishProgress() {
  if (lineOpen_) std::fputc('\n', stderr);
  lineOpen_ = false;
}

void CliHost::Report(const Problem& problem) {
  problems_.push_back(problem);
  // The open bar line is ended first, so the message starts on a line of its own.
  FinishProgress();
  const frontend::MessageText message = frontend::ProblemText(problem);
  // Messages name items read off the disk.
  std::fprintf(stderr, "%s: %s\n", message.caption.c_str(), TerminalSafe(message.text, true).c_str());
}
