/*
 * Checks GlobMatches against a table of glob and text pairs. It covers "*" crossing slashes, "?"
 * taking one multi-byte UTF-8 character, bracket classes negated by "!" or "^", a lone "["
 * matching itself, backslash escapes, empty patterns and case-sensitive matching.
 */
#include <gtest/gtest.h>

#include "cli/glob_match.h"

namespace {

struct GlobCase {
  const char* glob;
  const char* text;
  bool matches;
};

TEST(GlobMatch, ShellStyleGlobsOverPathsAndCodePoints) {
  const GlobCase cases[] = {
      {"*.jpg", "./photos/a.jpg", true},  // "*" crosses folders, as --select documents
      {"*.jpg", "a.jpeg", false},
      {"./photos/*", "./photos/x/y.txt", true},
      {"a?c", "abc", true},
      {"a?c", "ac", false},
      {"a?c", "a\xc3\xa9" "c", true},  // one letter, two bytes
      {"[abc]x", "bx", true},
      {"[a-c]x", "dx", false},
      {"[!a-c]x", "dx", true},
      {"[^a-c]x", "ax", false},
      {"[]]", "]", true},
      {"[", "[", true},  // no closing bracket: an ordinary character
      {"a\\*", "a*", true},
      {"a\\*", "ab", false},
      {"*", "", true},
      {"", "", true},
      {"", "a", false},
      {"**b", "aab", true},
      {"*a*b*c", "xxaybzzc", true},
      {"*a*b*c", "xxaybzz", false},
      {"report.doc", "REPORT.DOC", false},
  };
  // On a mismatch the message prints the glob and the text, so the failing row can be found.
  for (const GlobCase& c : cases) EXPECT_EQ(GlobMatches(c.glob, c.text), c.matches) << c.glob << " ~ " << c.text;
}

}  // namespace
