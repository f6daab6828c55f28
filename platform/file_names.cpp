#include "platform/file_names.h"

namespace platform {

// Linux takes every name but those the engine already rules out.
std::string SystemSafeName(std::string name) { return name; }

}  // namespace platform
