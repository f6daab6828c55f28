// Modification times as the file systems store them, to the one form items
// carry: FAT's local wall clock read in the writer's zone, exFAT's stamp with
// its 10 ms steps and UTC offset, and the text the JSON gives.
#include "engine/scan/file_time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "engine/exfat/exfat_time.h"

namespace {

constexpr std::uint16_t DosDate(int year, int month, int day) {
  return static_cast<std::uint16_t>(((year - 1980) << 9) | (month << 5) | day);
}
constexpr std::uint16_t DosTime(int hour, int minute, int second) {
  return static_cast<std::uint16_t>((hour << 11) | (minute << 5) | (second / 2));
}

// Runs the test in a zone far from UTC with summer time, given as a rule so no
// zone database is needed.
class ModifiedTimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* zone = std::getenv("TZ");
    if (zone != nullptr) saved_ = zone;
    hadZone_ = zone != nullptr;
    ::setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    ::tzset();
  }
  void TearDown() override {
    if (hadZone_) {
      ::setenv("TZ", saved_.c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }
  std::string saved_;
  bool hadZone_ = false;
};

TEST_F(ModifiedTimeTest, EachFormsTimeBecomesTheSameInstant) {
  struct Case {
    const char* what;
    std::int64_t time;
    const char* text;
  } cases[] = {
      {"FAT, summer", FileTimeFromDosDateTime(DosDate(2020, 5, 5), DosTime(14, 30, 8)), "2020-05-05T12:30:08Z"},
      {"FAT, winter", FileTimeFromDosDateTime(DosDate(2019, 1, 7), DosTime(23, 59, 58)), "2019-01-07T22:59:58Z"},
      {"FAT, centiseconds", FileTimeFromDosDateTime(DosDate(2019, 1, 8), DosTime(8, 0, 4), 150), "2019-01-08T07:00:05.5Z"},
      {"FAT, day 30 of February", FileTimeFromDosDateTime(DosDate(2021, 2, 30), DosTime(1, 0, 0)), ""},
      {"FAT, no date", FileTimeFromDosDateTime(0, DosTime(1, 0, 0)), ""},
      {"UTC with 10 ms", FileTimeFromUtc(2021, 3, 4, 5, 6, 715), "2021-03-04T05:06:07.15Z"},
      {"exFAT, two hours ahead of UTC",
       EXFATTIMESTAMP{(std::uint32_t{DosDate(2022, 7, 1)} << 16) | DosTime(10, 0, 2), 37, 0x80 | 8}.FileTime(),
       "2022-07-01T08:00:02.37Z"},
      {"exFAT, four hours behind UTC",
       EXFATTIMESTAMP{(std::uint32_t{DosDate(2022, 7, 1)} << 16) | DosTime(10, 0, 2), 0, 0x80 | (128 - 16)}.FileTime(),
       "2022-07-01T14:00:02Z"},
      {"exFAT without an offset: the local wall clock",
       EXFATTIMESTAMP{(std::uint32_t{DosDate(2022, 7, 2)} << 16) | DosTime(10, 0, 2), 0, 0}.FileTime(),
       "2022-07-02T08:00:02Z"},
  };
  for (const Case& c : cases) EXPECT_EQ(FileTimeIsoText(c.time), c.text) << c.what;
}

TEST_F(ModifiedTimeTest, UnixTimeKeepsTheHundredNanoseconds) {
  const std::optional<UNIXTIME> time = UnixTimeOf(132'331'626'081'234'567);
  ASSERT_TRUE(time.has_value());
  EXPECT_EQ(time->seconds, 1588689008);
  EXPECT_EQ(time->nanoseconds, 123456700u);
  EXPECT_FALSE(UnixTimeOf(0).has_value());
}

}  // namespace
