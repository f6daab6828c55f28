#include <windows.h>

#include "platform/thread_priority.h"

namespace platform {

// The scheduler gives the desktop's threads the processor first as long as
// the worker runs at the lowest priority of the process's class.
bool RunCurrentThreadInBackground() { return SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_LOWEST) != 0; }

// In nice terms: the lowest priority is the nicest a thread can be made here.
int CurrentThreadNiceValue() {
  const int priority = GetThreadPriority(GetCurrentThread());
  return priority <= THREAD_PRIORITY_LOWEST ? 19 : -priority * 5;
}

bool CurrentThreadIsBatch() { return GetThreadPriority(GetCurrentThread()) <= THREAD_PRIORITY_LOWEST; }

}  // namespace platform
