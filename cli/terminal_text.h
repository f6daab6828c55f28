#pragma once
// Names read off a disk, made safe to print in human-readable output. A name
// may hold anything: a NUL would cut the rest of the output off, and escape
// sequences or line ends would reach the terminal as commands. Such characters
// are printed as escapes instead, and the backslash as "\\", so every name
// still reads back unambiguously.
#include <string>
#include <string_view>

// Control characters (U+0000..U+001F, U+007F) become "\xHH"; the C1 controls
// U+0080..U+009F, which some terminals obey too, "\u00HH". With keepLineEnds,
// "\n" stays as it is (for messages of several lines).
std::string TerminalSafe(std::string_view utf8, bool keepLineEnds = false);
