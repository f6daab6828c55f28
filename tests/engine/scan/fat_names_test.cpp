// Short and long names of FAT directory entries.
#include <gtest/gtest.h>

#include "engine/scan/fat_names.h"
#include "engine/volume/wide_text.h"
#include "tests/engine/scan/fat_test_volume.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tools.h"

namespace {

struct ShortNameCase {
  std::string name11;
  std::uint8_t caseFlags;
  std::string expected;  // UTF-8
};

TEST(FatShortName, BaseExtensionCaseAndDeletedMark) {
  const ShortNameCase cases[] = {
      {"README  TXT", 0x00, "README.TXT"},
      {"README  TXT", 0x08, "readme.TXT"},
      {"README  TXT", 0x10, "README.txt"},
      {"README  TXT", 0x18, "readme.txt"},
      {"MAKEFILE   ", 0x00, "MAKEFILE"},
      {"A       B  ", 0x00, "A.B"},
      {"A B     C D", 0x00, "A B.C D"},  // inner spaces stay, trailing ones go
      {"\xE5" "BC     TXT", 0x00, "XBC.TXT"},
      {"\xE5" "BC     TXT", 0x18, "Xbc.txt"},  // the mark stays an upper-case X
      {"\x05" "BC     TXT", 0x00, "\xCF\x83" "BC.TXT"},  // 0x05 stands for a real 0xE5 (σ)
      {"\x82T\x8E     TXT", 0x08, "\xC3\xA9t\xC3\x84.TXT"},  // é and Ä keep their case
      {"CAF\x90    D\x99T", 0x00, "CAF\xC3\x89.D\xC3\x96T"},
  };
  for (const ShortNameCase& c : cases) {
    EntryBytes entry = ShortEntry(c.name11, 0x20, 5, 0, c.caseFlags);
    EXPECT_EQ(Utf16ToUtf8(ShortEntryName(entry)), c.expected) << c.name11;
  }
}

// The table is checked against the system's own converter, not against a copy of itself.
TEST(FatShortName, UpperHalfIsCodePage437) {
  TempDir dir;
  std::vector<std::uint8_t> bytes;
  for (int b = 0x80; b <= 0xFF; ++b) bytes.push_back(static_cast<std::uint8_t>(b));
  WriteWholeFile(dir / "oem.bin", bytes);
  ToolResult converted = RunTool({"iconv", "-f", "CP437", "-t", "UTF-8", (dir / "oem.bin").string()});
  if (converted.status != 0) GTEST_SKIP() << "iconv cannot convert from CP437 here";
  std::u16string expected = Utf8ToUtf16(converted.output);
  ASSERT_EQ(expected.size(), 128u);
  for (int b = 0x80; b <= 0xFF; ++b) {
    EXPECT_EQ(+OemCharacter(static_cast<std::uint8_t>(b)), +expected[b - 0x80]) << "byte " << b;
  }
  for (int b = 0x20; b < 0x80; ++b) EXPECT_EQ(+OemCharacter(static_cast<std::uint8_t>(b)), b);
}

TEST(FatLongName, PieceEndsAtTerminatorAndKeepsSpaces) {
  std::vector<EntryBytes> shortName = LongNameEntries(u"abc");
  ASSERT_EQ(shortName.size(), 1u);
  EXPECT_EQ(LongNamePiece(shortName[0]), u"abc");
  // Thirteen characters fill an entry with no terminator; a space or ÿ at the
  // end of a piece is part of the name, not padding.
  std::vector<EntryBytes> full = LongNameEntries(u"twelve chars \u00FFtail");
  ASSERT_EQ(full.size(), 2u);
  EXPECT_EQ(LongNamePiece(full[1]), u"twelve chars ");
  EXPECT_EQ(LongNamePiece(full[0]), u"\u00FFtail");
}

TEST(FatDotNames, OnlyExactPaddedDotsMatch) {
  EXPECT_TRUE(HasDotName(ShortEntry(".", 0x10, 3), "."));
  EXPECT_TRUE(HasDotName(ShortEntry("..", 0x10, 0), ".."));
  EXPECT_FALSE(HasDotName(ShortEntry("..", 0x10, 0), "."));
  EXPECT_FALSE(HasDotName(ShortEntry(".A", 0x10, 0), "."));
  EXPECT_FALSE(HasDotName(ShortEntry("       ", 0x10, 0), "."));
}

}  // namespace
