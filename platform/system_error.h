#pragma once
#include <string>

namespace platform {

// The system's own text for an errno value, as the user should read it.
std::string SystemErrorText(int error);

// True for the errors that mean "you lack the rights", which deserve advice.
bool IsPermissionError(int error);

}  // namespace platform
