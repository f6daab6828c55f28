#include "ui/mainframe/frame_hooks.h"

// Empty until the wizard, the result browser and the save, find and
// scan-information commands register themselves here.
FrameHooks& InstalledFrameHooks() {
  static FrameHooks hooks;
  return hooks;
}
