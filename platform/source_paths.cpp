/*
 * Anchors source at the current folder and removes dot steps without following links.
 */
#include "platform/source_paths.h"

#include <filesystem>

namespace platform {

std::string AbsoluteSourcePath(const std::string& source) {
  return std::filesystem::absolute(source).lexically_normal().string();
}

}  // namespace platform
