#pragma once
// The command line's engine host: progress on stderr (a bar with percentage,
// rate and time left when stderr is a terminal), problems as stderr lines
// that begin with their caption (and kept for the JSON), and Ctrl-C
// (SIGTERM, SIGHUP) as the Stop button.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/report/engine_host.h"

struct RESCUEPROGRESS;

class CliHost final : public EngineHost {
 public:
  explicit CliHost(bool quiet);
  ~CliHost() override;
  void Progress(std::uint64_t done, std::uint64_t total) override;
  void Phase(std::uint32_t phase, std::uint32_t phases) override;
  // An imaging's own progress: a line at each pass, and on a terminal a bar
  // with what was rescued, what failed, the rate and the time left.
  void ImagingStatus(const RESCUEPROGRESS& progress) override;
  void Report(const Problem& problem) override;
  // What the engine reported so far, in order.
  const std::vector<Problem>& Problems() const { return problems_; }
  // Ends the progress line, if one is shown.
  void FinishProgress();

 private:
  void DrawProgress(std::uint64_t done, std::uint64_t total);
  bool quiet_;
  bool terminal_;
  bool lineOpen_ = false;
  std::uint32_t phase_ = 1;
  std::uint32_t phases_ = 1;
  std::chrono::steady_clock::time_point phaseStart_;
  std::chrono::steady_clock::time_point lastDraw_{};
  bool imaging_ = false;  // an imaging reports its own progress; Progress draws nothing then
  char imagingPhase_ = 0;
  int imagingPass_ = 0;
  std::vector<Problem> problems_;
};

// Installs the handler that clears the run flag on Ctrl-C, SIGTERM and SIGHUP.
void InstallInterruptHandler();
// True once one of them arrived.
bool WasInterrupted();
// Formats seconds as H:MM:SS.
std::string FormatDuration(double seconds);
