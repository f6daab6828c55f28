#pragma once
#include <string>

namespace platform {

// Not an errno value: a source path that names neither a regular file nor a
// block device (a FIFO, a socket, a terminal).
inline constexpr int SOURCE_ERROR_NOT_DISK_OR_FILE = 0x10000;

// The system's own text for an errno value (or the code above), as the user
// should read it.
std::string SystemErrorText(int error);

// True for the errors that mean "you lack the rights", which deserve advice.
bool IsPermissionError(int error);

// What to tell a user a disk was refused to for the permission error given:
// how to gain the rights it asks for, or, where no rights help, what may
// have refused it. In this system's own words.
std::string DiskAccessAdvice(int error);

}  // namespace platform
