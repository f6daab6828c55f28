#include "win32/win32_engine_host.h"

#include "win32/engine_messages.h"
#include "frontend/box_text.h"
#include "win32/new_name_dialog.h"
#include "win32/ui_thread.h"
#include "win32/wide_text.h"

namespace {

UINT BoxIcon(platform::MessageIcon icon) {
  switch (icon) {
    case platform::MessageIcon::Error: return MB_ICONERROR;
    case platform::MessageIcon::Question: return MB_ICONQUESTION;
    case platform::MessageIcon::Warning: return MB_ICONWARNING;
    default: return MB_ICONINFORMATION;
  }
}

}  // namespace

void Win32EngineHost::Notify(std::uint32_t message, std::uint64_t wParam, std::uint64_t lParam) {
  switch (message) {
    case WM_PROGRESS:
      total.store(lParam);
      done.store(wParam);
      break;
    case WM_PHASE:
      phase.store(static_cast<int>(wParam));
      phases.store(static_cast<int>(lParam));
      done.store(0);
      total.store(0);
      phaseChanges.fetch_add(1);
      break;
    default: break;
  }
}

void Win32EngineHost::ShowMessage(const std::string& text, const std::string& caption, platform::MessageIcon icon) {
  const std::wstring wideText = WideFromUtf8(FittingBoxText(text));
  const std::wstring wideCaption = WideFromUtf8(caption);
  RunOnUiThread(uiWindow_, [&] {
    MessageBoxW(boxOwner_.load(), wideText.c_str(), wideCaption.c_str(), MB_OK | BoxIcon(icon));
  });
}

std::optional<std::u16string> Win32EngineHost::AskNewName(const std::u16string& oldName) {
  std::optional<std::u16string> answer;
  RunOnUiThread(uiWindow_, [&] { answer = AskForNewName(boxOwner_.load(), oldName); });
  return answer;
}

void Win32EngineHost::ResetProgress() {
  done.store(0);
  total.store(0);
  phase.store(1);
  phases.store(1);
}
