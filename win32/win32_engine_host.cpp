/*
 * Provides the engine host for the Windows application. Progress and phase calls only store
 * atomics, which the progress dialog reads on its timer. Report and AskNewName run a message box
 * or the rename dialog on the UI thread through RunOnUiThread, and the engine thread blocks until
 * that returns. The box owner is read when the box is shown, so it follows the latest SetBoxOwner.
 */
#include "win32/win32_engine_host.h"

#include "frontend/box_text.h"
#include "frontend/problem_text.h"
#include "win32/new_name_dialog.h"
#include "win32/ui_thread.h"
#include "win32/wide_text.h"

namespace {

UINT BoxIcon(frontend::MessageIcon icon) {
  switch (icon) {
    case frontend::MessageIcon::Error: return MB_ICONERROR;
    case frontend::MessageIcon::Question: return MB_ICONQUESTION;
    case frontend::MessageIcon::Warning: return MB_ICONWARNING;
    default: return MB_ICONINFORMATION;
  }
}

}  // namespace

void Win32EngineHost::Progress(std::uint64_t doneNow, std::uint64_t totalNow) {
  total.store(totalNow);
  done.store(doneNow);
}

void Win32EngineHost::Phase(std::uint32_t phaseNow, std::uint32_t phasesNow) {
  phase.store(static_cast<int>(phaseNow));
  phases.store(static_cast<int>(phasesNow));
  // A new phase starts with zero counts, so the dialog does not show the previous phase's
  // fraction.
  done.store(0);
  total.store(0);
  phaseChanges.fetch_add(1);
}

void Win32EngineHost::Report(const Problem& problem) {
  const frontend::MessageText message = frontend::ProblemText(problem);
  const std::wstring wideText = WideFromUtf8(FittingBoxText(message.text));
  const std::wstring wideCaption = WideFromUtf8(message.caption);
  // Capturing locals by reference works because RunOnUiThread returns only after the task has run.
  // The two strings are still alive while the box shows.
  RunOnUiThread(uiWindow_, [&] {
    MessageBoxW(boxOwner_.load(), wideText.c_str(), wideCaption.c_str(), MB_OK | BoxIcon(message.icon));
  });
}

std::optional<std::u16string> Win32EngineHost::AskNewName(const std::u16string& oldName) {
  std::optional<std::u16string> answer;
  // The lambda writes answer on the UI thread, and the value is read only after RunOnUiThread has
  // returned.
  RunOnUiThread(uiWindow_, [&] { answer = AskForNewName(boxOwner_.load(), oldName); });
  return answer;
}

void Win32EngineHost::ResetProgress() {
  done.store(0);
  total.store(0);
  phase.store(1);
  phases.store(1);
}
