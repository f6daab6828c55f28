#include "engine/scan/file_time.h"

namespace {

constexpr std::uint64_t kTicksPerDay = 864'000'000'000ULL;
constexpr std::int64_t kDaysFrom1601To1970 = 134'774;

struct CivilDate {
  std::int64_t year;
  unsigned month;
  unsigned day;
};

// Proleptic Gregorian date of a day count since 1970-01-01 (days-to-civil of
// the well-known era algorithm: 400-year eras of 146097 days).
CivilDate CivilFromDays(std::int64_t days) {
  days += 719'468;
  const std::int64_t era = (days >= 0 ? days : days - 146'096) / 146'097;
  const auto dayOfEra = static_cast<unsigned>(days - era * 146'097);
  const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36'524 - dayOfEra / 146'096) / 365;
  const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const unsigned shiftedMonth = (5 * dayOfYear + 2) / 153;  // March = 0
  const unsigned day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
  const unsigned month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
  const std::int64_t year = static_cast<std::int64_t>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0);
  return {year, month, day};
}

}  // namespace

std::uint16_t DosDateFromFileTime(std::uint64_t fileTime) {
  const auto days = static_cast<std::int64_t>(fileTime / kTicksPerDay) - kDaysFrom1601To1970;
  const CivilDate date = CivilFromDays(days);
  if (date.year < 1980 || date.year > 2107) return 0;
  return static_cast<std::uint16_t>(((date.year - 1980) << 9) | (date.month << 5) | date.day);
}
