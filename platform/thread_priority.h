#pragma once
// Long operations run on a worker thread. It must not make the desktop
// sluggish, and it must not starve either: at the lowest priority a scan on a
// busy machine took four times as long as the same scan from the command
// line. So the worker keeps the program's own priority (the share of the
// processor the command line gets) and is only marked as a batch thread: the
// scheduler lets interactive threads, the window's included, go first when
// they wake, without taking the worker's share away.
namespace platform {

// Marks the calling thread as a batch thread at the process's own priority.
// Returns false when the system refused.
bool RunCurrentThreadInBackground();

// The calling thread's nice value (19 is the lowest priority).
int CurrentThreadNiceValue();
// Whether the calling thread is scheduled as a batch thread.
bool CurrentThreadIsBatch();

}  // namespace platform
