#pragma once
// Holds the worker at its next message to the window while the user decides
// whether to stop, so the worker is never halted at a point where it might
// hold a lock the user-interface thread needs.
#include <condition_variable>
#include <mutex>

class WorkerGate {
 public:
  void Close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  void Open() {
    {
      std::lock_guard lock(mutex_);
      closed_ = false;
    }
    opened_.notify_all();
  }
  // Called by the worker; returns at once while the gate is open.
  void Pass() {
    std::unique_lock lock(mutex_);
    opened_.wait(lock, [this] { return !closed_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable opened_;
  bool closed_ = false;
};
