#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <csignal>

#include "platform/stop_signals.h"

namespace platform {
namespace {

std::atomic<int> arrived{0};
std::atomic<int>* stoppedFlag = nullptr;
int pipeReadEnd = -1;
int pipeWriteEnd = -1;

// Ctrl-C and Ctrl-Break, a closed console window, a logoff or a shutdown.
// The system calls this on a thread of its own. For the last three it ends
// the process as soon as the handler returns, so it waits a moment for the
// operation to wind down: the file being saved is ended, an unfinished image
// kept with its map.
BOOL WINAPI OnConsoleEvent(DWORD event) {
  int number = SIGINT;
  if (event == CTRL_BREAK_EVENT) number = SIGBREAK;
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) number = SIGTERM;
  arrived.store(1);
  if (stoppedFlag != nullptr) stoppedFlag->store(0, std::memory_order_relaxed);
  const auto byte = static_cast<char>(number);
  [[maybe_unused]] const int written = _write(pipeWriteEnd, &byte, 1);
  if (number == SIGTERM) Sleep(3000);
  return TRUE;
}

}  // namespace

int WatchStopSignals(std::atomic<int>& runFlag) {
  if (pipeReadEnd < 0) {
    int ends[2];
    if (_pipe(ends, 256, _O_BINARY | _O_NOINHERIT) != 0) return -1;
    pipeReadEnd = ends[0];
    pipeWriteEnd = ends[1];
  }
  stoppedFlag = &runFlag;
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
  return pipeReadEnd;
}

bool StopSignalArrived() { return arrived.load() != 0; }

// Windows has no signal for a file grown past a limit: the write fails.
void IgnoreFileSizeSignal() {}

}  // namespace platform
