#pragma once
// A source named on the command line, spelt so that it opens from any folder:
// what a saved scan records. Device names ("\\.\D:", "D:") stay as they are.
#include <string>

namespace platform {

// source (UTF-8) as an absolute path without "." and ".." steps, in UTF-8.
std::string AbsoluteSourcePath(const std::string& source);

}  // namespace platform
