/*
 * Table-driven checks of the Windows naming rules: platform::SystemSafeName on UTF-8 names, and
 * the engine's SafeName on UTF-16 names read from a disk, which yields UTF-8.
 */
#include <gtest/gtest.h>

#include "engine/scan/save_names.h"
#include "platform/file_names.h"

namespace {

struct NameCase {
  const char* name;
  const char* created;
};

// The cases show device names matched case-insensitively, whole or before the first dot even after
// spaces, COM and LPT only with one digit from 1 to 9, and each trailing dot or space turned into
// its own underscore.
TEST(WindowsNames, ForbiddenCharactersDevicesAndTrailingDotsAreReplaced) {
  const NameCase cases[] = {
      {"report.doc", "report.doc"},
      {"a<b>c:d\"e|f?g*h\\i", "a_b_c_d_e_f_g_h_i"},
      {"tab\there\x01", "tab_here_"},
      {"name.", "name_"},
      {"name. .", "name___"},
      {"trailing ", "trailing_"},
      {" leading and inner. spaces.txt", " leading and inner. spaces.txt"},
      {"CON", "_CON"},
      {"con.txt", "_con.txt"},
      {"Nul.tar.gz", "_Nul.tar.gz"},
      {"AUX .log", "_AUX .log"},
      {"prn", "_prn"},
      {"COM1", "_COM1"},
      {"lpt9.dat", "_lpt9.dat"},
      {"COM0", "COM0"},
      {"COM10", "COM10"},
      {"LPT", "LPT"},
      {"CONSOLE.txt", "CONSOLE.txt"},
      {"xCON", "xCON"},
      {"\xc3\xa9t\xc3\xa9?.jpg", "\xc3\xa9t\xc3\xa9_.jpg"},  // UTF-8 bytes pass untouched
  };
  for (const NameCase& c : cases) EXPECT_EQ(platform::SystemSafeName(c.name), c.created) << c.name;
}

TEST(WindowsNames, TheEngineAppliesTheRulesToNamesFromTheDisk) {
  EXPECT_EQ(SafeName(u"CON.txt"), "_CON.txt");
  EXPECT_EQ(SafeName(u"a/b:c"), "a_b_c");
  EXPECT_EQ(SafeName(u".."), "_..");  // the engine's own rule first; nothing trails it after
  EXPECT_EQ(SafeName(u"..."), "___");
}

}  // namespace
