#pragma once
// The engine's host in the Windows desktop application. Progress and phases
// are kept for the progress dialog to show on its timer; message boxes and
// the rename question run on the user-interface thread, owned by whichever
// window is in front, while the engine's thread waits.
#include <windows.h>

#include <atomic>
#include <cstdint>

#include "engine/report/engine_host.h"

class Win32EngineHost final : public EngineHost {
 public:
  // uiWindow: a window of the user-interface thread that answers WM_RUN_ON_UI_THREAD.
  explicit Win32EngineHost(HWND uiWindow) : uiWindow_(uiWindow) {}

  void Progress(std::uint64_t done, std::uint64_t total) override;
  void Phase(std::uint32_t phase, std::uint32_t phases) override;
  void Report(const Problem& problem) override;
  std::optional<std::u16string> AskNewName(const std::u16string& oldName) override;

  // Boxes are owned by this window (the progress dialog while one shows).
  void SetBoxOwner(HWND owner) { boxOwner_.store(owner); }
  // A new operation: no progress yet, one phase.
  void ResetProgress();

  std::atomic<std::uint64_t> done{0};
  std::atomic<std::uint64_t> total{0};
  std::atomic<int> phase{1};
  std::atomic<int> phases{1};
  // Bumped on each phase change, so the dialog can restart its estimate.
  std::atomic<unsigned> phaseChanges{0};

 private:
  HWND uiWindow_;
  std::atomic<HWND> boxOwner_{nullptr};
};
