// A source's identity as the destination check compares it, from the device
// the path opens: the same on every system, what Identify() gives differs.
#include "platform/destination_check.h"
#include "platform/source_device.h"

namespace platform {

SourceIdentity IdentifySource(const std::string& sourcePath) {
  OpenResult opened = OpenSourceDevice(sourcePath);
  if (opened.device == nullptr) return {};
  return opened.device->Identify();
}

}  // namespace platform
