/*
 * Windows console support: arguments are read from the wide command line and turned to UTF-8,
 * console output is switched to UTF-8, and standard error is tested for a terminal.
 */
#include <windows.h>
#include <io.h>
#include <shellapi.h>

#include <cstdio>

#include "platform/console.h"
#include "platform/windows/windows_text.h"

namespace platform {

// argc and argv are not read. Index 0, the program's own name, is skipped, and a command line that
// cannot be parsed gives no arguments.
std::vector<std::string> ProgramArguments(int, char**) {
  std::vector<std::string> arguments;
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(windows::Narrow(wide[i]));
  LocalFree(wide);
  return arguments;
}

void UseUtf8Console() { SetConsoleOutputCP(CP_UTF8); }

bool StandardErrorIsTerminal() { return _isatty(_fileno(stderr)) != 0; }

}  // namespace platform
