#pragma once
// Long operations run on a worker thread that must never make the desktop
// sluggish: it gives way to every other thread of the machine.
namespace platform {

// Gives the calling thread the lowest scheduling priority the system allows
// an unprivileged thread. Returns false when the system refused.
bool LowerCurrentThreadPriority();

// The calling thread's nice value (19 is the lowest priority).
int CurrentThreadNiceValue();

}  // namespace platform
