#pragma once
// One running copy per user session: the first takes a named mutex; a later
// start finds it taken, brings the running copy's window to the front and
// ends, as the desktop application does on Linux.
#include <windows.h>

class SingleInstance {
 public:
  SingleInstance();
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // Whether this process is the one running copy.
  bool First() const { return first_; }
  // Shows the running copy's frame (or the dialog in front of it) on top.
  static void BringRunningCopyForward();

 private:
  HANDLE mutex_ = nullptr;
  bool first_ = false;
};
