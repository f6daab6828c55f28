/*
 * Runs a job's work function on a worker thread behind a modal dialog that shows its progress.
 * Start resets the host's counters, sets runFlag and launches the worker. A 200 ms timer polls the
 * host's atomics in Refresh, and Stop clears runFlag so the work can end early. When the work
 * returns, the worker posts WM_WORK_DONE, which joins the thread and ends the dialog, so
 * RunWithProgress reads the result only after the thread has finished.
 */
#include "win32/progress_dialog.h"

#include <commctrl.h>

#include <algorithm>
#include <thread>

#include "engine/session/session.h"
#include "frontend/time_left_estimate.h"
#include "win32/resource_ids.h"
#include "win32/wide_text.h"
#include "win32/win32_engine_host.h"

namespace {

// A private message number in the WM_APP range that marks the worker's end.
constexpr UINT WM_WORK_DONE = WM_APP + 301;
constexpr UINT_PTR kRefreshTimer = 1;
constexpr UINT kRefreshMilliseconds = 200;
// The bar moves in tenths of a percent.
constexpr int kBarSteps = 1000;

struct ProgressState {
  Win32EngineHost& host;
  const ProgressJob& job;
  std::thread worker;
  int result = 0;
  TimeLeftEstimate estimate;
  // The host's phase counter as last seen. A different value means a new phase, which restarts the
  // estimate and the phase texts.
  unsigned phaseChanges = 0;
  ULONGLONG started = 0;
  ULONGLONG lastTick = 0;
};

void SetText(HWND dialog, int control, const std::string& utf8) {
  SetDlgItemTextW(dialog, control, WideFromUtf8(utf8).c_str());
}

void ShowPhase(HWND dialog, ProgressState& state) {
  state.phaseChanges = state.host.phaseChanges.load();
  state.estimate.Restart();
  SetText(dialog, IDC_PROGRESS_PHASE, PhaseText(state.host.phase.load(), state.host.phases.load()));
  SetText(dialog, IDC_PROGRESS_RATE, "");
  SetText(dialog, IDC_PROGRESS_TIME_LEFT, TimeLeftText(std::nullopt));
}

void Refresh(HWND dialog, ProgressState& state) {
  if (state.host.phaseChanges.load() != state.phaseChanges) ShowPhase(dialog, state);
  const std::uint64_t total = state.host.total.load();
  const std::uint64_t done = std::min(state.host.done.load(), total);
  // With 250 of 1000 done, the share is 0.25 and the bar stands at 250 of 1000 steps. done is
  // capped at total so the bar never passes full, and a zero total shows an empty bar.
  const double share = total == 0 ? 0 : static_cast<double>(done) / static_cast<double>(total);
  const int steps = static_cast<int>(share * kBarSteps);
  SendDlgItemMessageW(dialog, IDC_PROGRESS_BAR, PBM_SETPOS, steps, 0);
  SetText(dialog, IDC_PROGRESS_PERCENTAGE, std::to_string(ProgressPercentage(done, total)) + "%");
  const ULONGLONG now = GetTickCount64();
  if (now - state.lastTick < 1000) return;
  // The estimate counts whole seconds.
  state.lastTick += 1000;
  SetText(dialog, IDC_PROGRESS_ELAPSED, ClockText(static_cast<std::uint32_t>((now - state.started) / 1000)));
  if (total == 0) return;
  state.estimate.Tick(done, total);
  if (const std::optional<double> rate = state.estimate.Rate()) {
    const ProgressUnit unit = PhaseUnit(state.job.kind, state.host.phase.load(), state.host.phases.load());
    SetText(dialog, IDC_PROGRESS_RATE, RateText(*rate, unit, state.job.bytesPerSector));
  }
  SetText(dialog, IDC_PROGRESS_TIME_LEFT, TimeLeftText(state.estimate.SecondsLeft()));
}

void Start(HWND dialog, ProgressState& state) {
  std::wstring message = WideFromUtf8(ProgressMessage(state.job.kind));
  if (!state.job.subject.empty()) message += L"\n" + state.job.subject;
  SetDlgItemTextW(dialog, IDC_PROGRESS_MESSAGE, message.c_str());
  SendDlgItemMessageW(dialog, IDC_PROGRESS_BAR, PBM_SETRANGE32, 0, kBarSteps);
  state.host.ResetProgress();
  // The host is given the dialog as its box owner until WM_WORK_DONE sets it back to null.
  state.host.SetBoxOwner(dialog);
  ShowPhase(dialog, state);
  state.started = state.lastTick = GetTickCount64();
  SetTimer(dialog, kRefreshTimer, kRefreshMilliseconds, nullptr);
  // runFlag is set before the worker starts and cleared by Stop or at the end. The frame's
  // commands refuse to run while it is non-zero.
  session.runFlag.store(1);
  state.worker = std::thread([dialog, &state] {
    state.result = state.job.work();
    PostMessageW(dialog, WM_WORK_DONE, 0, 0);
  });
}

void Stop(HWND dialog) {
  session.runFlag.store(0);
  EnableWindow(GetDlgItem(dialog, IDC_PROGRESS_STOP), FALSE);
  SetDlgItemTextW(dialog, IDC_PROGRESS_MESSAGE, L"Stopping...");
}

INT_PTR CALLBACK ProgressProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* state = reinterpret_cast<ProgressState*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      Start(dialog, *reinterpret_cast<ProgressState*>(lParam));
      return TRUE;
    case WM_TIMER:
      if (state != nullptr) Refresh(dialog, *state);
      return TRUE;
    case WM_COMMAND:
      // Escape and the close box stop as the Stop button does.
      if (LOWORD(wParam) == IDC_PROGRESS_STOP || LOWORD(wParam) == IDCANCEL) Stop(dialog);
      return TRUE;
    case WM_WORK_DONE:
      KillTimer(dialog, kRefreshTimer);
      state->worker.join();
      state->host.SetBoxOwner(nullptr);
      session.runFlag.store(0);
      EndDialog(dialog, IDOK);
      return TRUE;
    default: return FALSE;
  }
}

}  // namespace

int RunWithProgress(HWND owner, Win32EngineHost& host, const ProgressJob& job) {
  ProgressState state{host, job, {}, 0, {}, 0, 0, 0};
  DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_PROGRESS), owner, ProgressProc,
                  reinterpret_cast<LPARAM>(&state));
  // The dialog cannot end before the worker has: joined above.
  return state.result;
}
