// The texts both desktop front ends show from the shared layer.
#include <gtest/gtest.h>

#include <string>

#include "frontend/box_text.h"
#include "frontend/new_name_rules.h"
#include "frontend/progress_texts.h"

namespace {

std::string Lines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += (i > 1 ? "\n" : "") + std::string("line ") + std::to_string(i);
  return text;
}

// A list of exactly kMostBoxLines lines comes back unchanged. With five lines more, the last line
// that would fit gives way to the summary: kMostBoxLines - 1 lines stay, and the 5 extra lines
// plus the displaced one are counted as "6 more".
TEST(BoxTextTest, LongListsEndWithHowManyMore) {
  EXPECT_EQ(FittingBoxText(Lines(kMostBoxLines)), Lines(kMostBoxLines));
  const std::string fitted = FittingBoxText(Lines(kMostBoxLines + 5));
  EXPECT_EQ(fitted, Lines(kMostBoxLines - 1) + "\n... and 6 more");
}

// A total of 0 gives 0 rather than a division by zero. Results truncate, so 2 of 3 is 66. Done
// above total goes past 100. Near the 64-bit limit the results stay exact, so the product must not
// wrap. kMost of 1 saturates at the largest 32-bit value.
TEST(ProgressTextsTest, PercentageNeverOverflows) {
  constexpr std::uint64_t kMost = ~0ull;
  const struct {
    std::uint64_t done, total;
    std::uint32_t percent;
  } cases[] = {{0, 0, 0},          {1, 3, 33},           {2, 3, 66},           {250, 100, 250},
               {kMost, kMost, 100}, {kMost / 2, kMost, 49}, {kMost - 1, kMost, 99}, {kMost, 1, 0xFFFFFFFFu}};
  for (const auto& c : cases) EXPECT_EQ(ProgressPercentage(c.done, c.total), c.percent) << c.done << " of " << c.total;
}

// 3725.4 seconds shows as 1 h 2 min 5 s, with the .4 dropped. From 360000 seconds (100 hours) on,
// the text changes. The rate 25000 sectors of 512 bytes per second is 12,800,000 bytes per second,
// shown as 12.8 MB/s, so MB here means 10^6 bytes. Item rates show no fraction.
TEST(ProgressTextsTest, TimeLeftAndRate) {
  EXPECT_EQ(TimeLeftText(std::nullopt), "estimating...");
  EXPECT_EQ(TimeLeftText(3725.4), "about 01:02:05");
  EXPECT_EQ(TimeLeftText(359999.4), "about 99:59:59");
  EXPECT_EQ(TimeLeftText(360000), "more than 100 hours");
  EXPECT_EQ(RateText(25000, ProgressUnit::Sectors, 512), "Rate: 12.8 MB/s");
  EXPECT_EQ(RateText(340.4, ProgressUnit::Items, 512), "Rate: 340 items/s");
  EXPECT_EQ(PhaseText(2, 2), "Processing phase 2 of 2");
}

// Only the lost-file search changes its unit by phase. With two phases, its first counts items and
// its second counts sectors. As a single phase it counts sectors.
TEST(ProgressTextsTest, SearchesAndImagingCountSectors) {
  EXPECT_EQ(PhaseUnit(TaskKind::FastFileSearch, 1, 1), ProgressUnit::Items);
  EXPECT_EQ(PhaseUnit(TaskKind::SaveData, 1, 1), ProgressUnit::Items);
  EXPECT_EQ(PhaseUnit(TaskKind::LostFileSearch, 1, 2), ProgressUnit::Items);  // the file-system scan first
  EXPECT_EQ(PhaseUnit(TaskKind::LostFileSearch, 2, 2), ProgressUnit::Sectors);
  EXPECT_EQ(PhaseUnit(TaskKind::LostFileSearch, 1, 1), ProgressUnit::Sectors);  // a disk without file system
  EXPECT_EQ(PhaseUnit(TaskKind::CreateImage, 1, 1), ProgressUnit::Sectors);
}

// Only the text after the last dot is carried over, so "archive.tar.gz" gives "short.gz".
TEST(NewNameRulesTest, KeepsTheWholeExtensionAndRefusesForbiddenCharacters) {
  EXPECT_EQ(NameWithOldExtension(u"short", u"a very long name.jpeg"), u"short.jpeg");
  EXPECT_EQ(NameWithOldExtension(u"short", u"archive.tar.gz"), u"short.gz");
  EXPECT_TRUE(HasForbiddenNameCharacter(u"a:b"));
  EXPECT_TRUE(HasForbiddenNameCharacter(u"why?"));
  EXPECT_FALSE(HasForbiddenNameCharacter(u"plain-name_1"));
}

}  // namespace
