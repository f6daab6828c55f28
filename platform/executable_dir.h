#pragma once
// Where the running program lies, so data files shipped beside it are found
// wherever the program was installed or built.
#include <string>

namespace platform {

// The folder holding the running executable, without a trailing slash; empty
// when the system cannot tell.
std::string ExecutableDirectory();

}  // namespace platform
