#pragma once
// Text made safe to print in human-readable output. A name read off a disk
// may hold anything: a NUL would cut the rest of the output off, escape
// sequences or line ends would reach the terminal as commands, and the
// direction controls of bidirectional text would show the name's characters
// in another order than they are stored (a ".exe" that reads as ".txt").
// Such characters are printed as escapes instead, and the backslash as "\\",
// so every name still reads back unambiguously.
#include <string>
#include <string_view>

// Control characters (U+0000..U+001F, U+007F) become "\xHH"; the C1 controls
// U+0080..U+009F, which some terminals obey too, and the bidirectional
// controls (U+061C, U+200E, U+200F, U+202A..U+202E, U+2066..U+2069)
// "\u00HH" / "\uHHHH". With keepLineEnds, "\n" stays as it is (for messages
// of several lines).
std::string TerminalSafe(std::string_view utf8, bool keepLineEnds = false);

// A name or label a disk gave (a file's name, a volume label, a partition
// name), escaped as TerminalSafe does and with "/" as "\x2F" too, so a name
// holding one never prints like a path of several names.
std::string TerminalName(std::string_view utf8);
