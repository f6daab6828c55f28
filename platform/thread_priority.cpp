#include "platform/thread_priority.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

// On Linux a thread id given to setpriority names that thread alone.
bool LowerCurrentThreadPriority() { return setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 19) == 0; }

int CurrentThreadNiceValue() {
  errno = 0;
  return getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
}

}  // namespace platform
