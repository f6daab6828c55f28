#include "platform/thread_priority.h"

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

// On Linux a thread id given to setpriority or sched_setscheduler names that
// thread alone.
bool RunCurrentThreadInBackground() {
  errno = 0;
  const int processNice = getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
  if (errno == 0) setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), processNice);
  sched_param parameters{};
  parameters.sched_priority = 0;
  return sched_setscheduler(gettid(), SCHED_BATCH, &parameters) == 0;
}

int CurrentThreadNiceValue() {
  errno = 0;
  return getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
}

bool CurrentThreadIsBatch() { return sched_getscheduler(gettid()) == SCHED_BATCH; }

}  // namespace platform
