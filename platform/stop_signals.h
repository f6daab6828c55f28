#pragma once
// The signals that ask a program to end (SIGTERM from a logout or a kill,
// SIGHUP from a closed terminal, SIGINT from Ctrl-C) become a stop: the run
// flag is cleared as the Stop button clears it, so an unfinished image is
// kept with its map and the file being saved is ended, and a byte on a pipe tells the
// program, which ends once the operation has wound down.
#include <atomic>

namespace platform {

// Installs the handlers for runFlag. Returns the descriptor, the same on every
// call and never to be closed, that becomes readable when one of the signals
// arrived (each arrival is one byte holding the signal's number), or -1 when
// no pipe could be made.
int WatchStopSignals(std::atomic<int>& runFlag);
// Whether one of those signals has arrived since WatchStopSignals.
bool StopSignalArrived();
// Past the file-size limit a write should fail with EFBIG and be reported,
// not end the process with its output half written.
void IgnoreFileSizeSignal();

}  // namespace platform
