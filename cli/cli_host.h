#pragma once
// The command line's engine host: progress on stderr (a bar with percentage,
// rate and time left when stderr is a terminal), message boxes as stderr lines
// that begin with their caption, and Ctrl-C (SIGTERM, SIGHUP) as the Stop button.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/engine_host.h"

struct RESCUEPROGRESS;

class CliHost final : public platform::EngineHost {
 public:
  explicit CliHost(bool quiet);
  ~CliHost() override;
  void Notify(std::uint32_t message, std::uint64_t wParam, std::uint64_t lParam) override;
  void ShowMessage(const std::string& text, const std::string& caption, platform::MessageIcon icon) override;
  std::optional<std::u16string> AskNewName(const std::u16string& oldName) override;
  // Ends the progress line, if one is shown.
  void FinishProgress();

 private:
  void DrawProgress(std::uint64_t done, std::uint64_t total);
  // An imaging's own progress: a line at each pass, and on a terminal a bar
  // with what was rescued, what failed, the rate and the time left.
  void DrawImaging(const RESCUEPROGRESS& progress);
  bool quiet_;
  bool terminal_;
  bool lineOpen_ = false;
  std::uint32_t phase_ = 1;
  std::uint32_t phases_ = 1;
  std::chrono::steady_clock::time_point phaseStart_;
  std::chrono::steady_clock::time_point lastDraw_{};
  bool imaging_ = false;  // an imaging reports its own progress; WM_PROGRESS draws nothing then
  char imagingPhase_ = 0;
  int imagingPass_ = 0;
};

// Installs the handler that clears the run flag on Ctrl-C, SIGTERM and SIGHUP.
void InstallInterruptHandler();
// True once one of them arrived.
bool WasInterrupted();
// Formats seconds as H:MM:SS.
std::string FormatDuration(double seconds);
