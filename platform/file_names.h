#pragma once
// What the destination's system forbids in a file name, beyond the rules the
// engine applies everywhere (no "/", no NUL, never "." or ".."). On Linux
// nothing more; on Windows the characters < > : " / \ | ? * and control
// characters, trailing dots and spaces (the system would drop them), and the
// device names CON, PRN, AUX, NUL, COM1-COM9 and LPT1-LPT9 with any extension.
#include <string>

namespace platform {

// name, a UTF-8 name that is already one plain entry, made creatable here
// under a name as close to it as the rules allow.
std::string SystemSafeName(std::string name);

}  // namespace platform
