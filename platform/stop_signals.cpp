/*
 * Turns SIGINT, SIGTERM and SIGHUP into a stop request: the handler marks arrival, clears the
 * caller's run flag and writes the signal number into a pipe whose read end the caller can wait
 * on.
 */
#include "platform/stop_signals.h"

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace platform {
namespace {

volatile std::sig_atomic_t arrived = 0;
std::atomic<int>* stoppedFlag = nullptr;
int pipeReadEnd = -1;
int pipeWriteEnd = -1;

void OnStopSignal(int signal) {
  static_assert(std::atomic<int>::is_always_lock_free, "the handler may only touch lock-free atomics");
  arrived = 1;
  if (stoppedFlag != nullptr) stoppedFlag->store(0, std::memory_order_relaxed);
  const auto number = static_cast<char>(signal);
  // The pipe is non-blocking, so a full pipe drops the byte instead of stalling the handler.
  [[maybe_unused]] const ssize_t written = ::write(pipeWriteEnd, &number, 1);
}

}  // namespace

int WatchStopSignals(std::atomic<int>& runFlag) {
  // One pipe for the life of the process: the handler may fire at any time.
  if (pipeReadEnd < 0) {
    int ends[2];
    // Failure leaves no handlers installed.
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return -1;
    pipeReadEnd = ends[0];
    pipeWriteEnd = ends[1];
  }
  stoppedFlag = &runFlag;
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
  return pipeReadEnd;
}

bool StopSignalArrived() { return arrived != 0; }

// Ignored, a write past the file size limit fails with EFBIG instead of killing the process.
void IgnoreFileSizeSignal() { std::signal(SIGXFSZ, SIG_IGN); }

}  // namespace platform
