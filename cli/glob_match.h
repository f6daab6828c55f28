#pragma once
// Shell-style globs as the command line's --select takes them, on every
// system alike: "*" any run of characters (slashes included), "?" one
// character, "[abc]", "[a-z]" and "[!abc]" one character of (or not of) a
// set, and "\" taking the next character as it is. Characters are UTF-8
// code points, so "?" matches one letter of any script.
#include <string_view>

bool GlobMatches(std::string_view glob, std::string_view text);
