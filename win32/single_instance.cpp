#include "win32/single_instance.h"

#include "win32/resource_ids.h"

namespace {

// "Local\" keeps it to this logon session, as a lock file in the user's
// runtime folder does on Linux.
constexpr wchar_t kMutexName[] = L"Local\\QuorvelRetrova.Instance";
// How long a later start looks for the first copy's window, which it may
// not have made yet when both start together.
constexpr int kFindAttempts = 50;
constexpr DWORD kFindPause = 100;

}  // namespace

SingleInstance::SingleInstance() {
  mutex_ = CreateMutexW(nullptr, TRUE, kMutexName);
  // Without a mutex at all the program runs rather than refusing to start.
  first_ = mutex_ == nullptr || GetLastError() != ERROR_ALREADY_EXISTS;
}

SingleInstance::~SingleInstance() {
  if (mutex_ == nullptr) return;
  if (first_) ReleaseMutex(mutex_);
  CloseHandle(mutex_);
}

void SingleInstance::BringRunningCopyForward() {
  for (int attempt = 0; attempt < kFindAttempts; ++attempt) {
    if (HWND frame = FindWindowW(RETROVA_FRAME_CLASS, nullptr)) {
      if (IsIconic(frame)) ShowWindow(frame, SW_RESTORE);
      // A wizard or dialog open over the frame is what the person works in.
      SetForegroundWindow(GetLastActivePopup(frame));
      return;
    }
    Sleep(kFindPause);
  }
}
