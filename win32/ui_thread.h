#pragma once
// Work the engine's thread hands to the user-interface thread: a message the
// frame window answers by running the function its lParam points to. The
// sender waits until it has run.
#include <windows.h>

#include <functional>

inline constexpr UINT WM_RUN_ON_UI_THREAD = WM_APP + 300;

// Runs task on the thread that owns window, and returns once it has run.
inline void RunOnUiThread(HWND window, const std::function<void()>& task) {
  if (GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId()) {
    task();
    return;
  }
  SendMessageW(window, WM_RUN_ON_UI_THREAD, 0, reinterpret_cast<LPARAM>(&task));
}

// The frame's answer to WM_RUN_ON_UI_THREAD.
inline void RunSentTask(LPARAM lParam) { (*reinterpret_cast<const std::function<void()>*>(lParam))(); }
