#pragma once
// What a command-line program needs of the console it runs in: its arguments
// as UTF-8 whatever the system's code page, output read as UTF-8, and whether
// the error stream is a terminal that progress may be drawn on.
#include <string>
#include <vector>

namespace platform {

// The program's arguments after its name, in UTF-8. On Windows they are
// taken as UTF-16 from the system, so names outside the code page survive.
std::vector<std::string> ProgramArguments(int argc, char** argv);
// Makes the console show the program's UTF-8 output as such.
void UseUtf8Console();
bool StandardErrorIsTerminal();

}  // namespace platform
