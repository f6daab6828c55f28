/*
 * Converts between MS-DOS date and time fields, civil UTC dates, FILETIME ticks (100 ns since
 * 1601), Unix seconds and ISO text. Conversions go through a day count since 1970 using the
 * era-based civil-date pair. DOS stamps are read as local wall-clock time and shifted to UTC by an
 * offset asked of the C library and cached under a mutex. Invalid or unknown input yields 0, or an
 * empty result.
 */
#include "engine/scan/file_time.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>

namespace {

// 86,400 seconds times 10,000,000 ticks per second.
constexpr std::uint64_t kTicksPerDay = 864'000'000'000ULL;
// 11,644,473,600 / 86,400 = 134,774, so this matches FILETIME_UNIX_EPOCH_SECONDS.
constexpr std::int64_t kDaysFrom1601To1970 = 134'774;

struct CivilDate {
  std::int64_t year;
  unsigned month;
  unsigned day;
};

// Proleptic Gregorian date of a day count since 1970-01-01 (days-to-civil of
// the well-known era algorithm: 400-year eras of 146097 days).
CivilDate CivilFromDays(std::int64_t days) {
  // Moves the day count's start to 0000-03-01, so each year ends with February and its leap day.
  // The negative branch makes the division round down for days before that.
  days += 719'468;
  const std::int64_t era = (days >= 0 ? days : days - 146'096) / 146'097;
  const auto dayOfEra = static_cast<unsigned>(days - era * 146'097);
  // Example for 1970-01-01 (days 0): days becomes 719468, era 4, dayOfEra 135080, yearOfEra
  // (135080 - 92 + 3 - 0) / 365 = 369, and dayOfYear 306.
  const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36'524 - dayOfEra / 146'096) / 365;
  const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  // For dayOfYear 306 this is 1532 / 153 = 10 (January), day 306 - 306 + 1 = 1, and year 369 +
  // 1600 + 1 = 1970.
  const unsigned shiftedMonth = (5 * dayOfYear + 2) / 153;  // March = 0
  const unsigned day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
  const unsigned month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
  const std::int64_t year = static_cast<std::int64_t>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0);
  return {year, month, day};
}

// Days from 1970-01-01 to a civil date (the inverse of CivilFromDays).
std::int64_t DaysFromCivil(std::int64_t year, unsigned month, unsigned day) {
  // January and February belong to the previous March-based year, as in CivilFromDays.
  year -= month <= 2 ? 1 : 0;
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const auto yearOfEra = static_cast<unsigned>(year - era * 400);
  const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146'097 + static_cast<std::int64_t>(dayOfEra) - 719'468;
}

bool ValidCivil(int year, int month, int day, int hour, int minute, unsigned centiseconds) {
  if (month < 1 || month > 12 || day < 1 || hour < 0 || hour > 23 || minute < 0 || minute > 59) return false;
  // Centiseconds here count the whole seconds of the minute too, so 5999 is 59.99 s.
  if (centiseconds > 5999) return false;
  static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  // February allows 29 only when the year is a Gregorian leap year.
  return day <= kDays[month - 1] && (month != 2 || day <= 28 || leap);
}

// How far this machine's zone is ahead of UTC at the local wall-clock time
// local (seconds since 1970 as if it were UTC). Asking the C library is slow
// and a scan meets the same hour over and over, so the answer is kept per hour
// (and zone setting).
std::int64_t LocalOffsetSeconds(std::int64_t local) {
  static std::mutex lock;
  static std::int64_t keptHour = -1;
  static std::int64_t keptOffset = 0;
  static std::string keptZone;
  // The cache key is the local hour, and the C library is asked about the start of that hour only
  // (minutes and seconds stay zero).
  const std::int64_t hour = local / 3600;
  std::lock_guard<std::mutex> guard(lock);
  const char* zone = std::getenv("TZ");
  if (hour == keptHour && keptZone == (zone != nullptr ? zone : "")) return keptOffset;
  keptZone = zone != nullptr ? zone : "";
  const CivilDate date = CivilFromDays(local / 86'400);
  std::tm wall{};
  wall.tm_year = static_cast<int>(date.year - 1900);
  wall.tm_mon = static_cast<int>(date.month) - 1;
  wall.tm_mday = static_cast<int>(date.day);
  wall.tm_hour = static_cast<int>(local % 86'400 / 3600);
  wall.tm_isdst = -1;
  const std::time_t utc = std::mktime(&wall);
  keptHour = hour;
  // mktime reads wall as local time and returns UTC seconds, so the offset is local minus UTC. For
  // example, in a zone one hour ahead, a local 01:00 on 1970-01-01 gives 0, so the offset is 3600.
  // A failed mktime counts as offset 0.
  keptOffset = utc == static_cast<std::time_t>(-1) ? 0 : (hour * 3600) - static_cast<std::int64_t>(utc);
  return keptOffset;
}

std::int64_t TicksOfUnix(std::int64_t seconds, unsigned centiseconds) {
  // Only the sub-second centiseconds are added here, because the whole seconds are already in
  // seconds.
  return (seconds + FILETIME_UNIX_EPOCH_SECONDS) * FILETIME_TICKS_PER_SECOND +
         std::int64_t{centiseconds % 100} * (FILETIME_TICKS_PER_SECOND / 100);
}

}  // namespace

std::uint16_t DosDateFromFileTime(std::uint64_t fileTime) {
  const auto days = static_cast<std::int64_t>(fileTime / kTicksPerDay) - kDaysFrom1601To1970;
  const CivilDate date = CivilFromDays(days);
  // The seven-bit year field holds 1980 through 2107.
  if (date.year < 1980 || date.year > 2107) return 0;
  return static_cast<std::uint16_t>(((date.year - 1980) << 9) | (date.month << 5) | date.day);
}

std::int64_t FileTimeFromUtc(int year, int month, int day, int hour, int minute, unsigned centiseconds) {
  if (!ValidCivil(year, month, day, hour, minute, centiseconds)) return 0;
  const std::int64_t seconds = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 86'400 +
                               hour * 3600 + minute * 60 + centiseconds / 100;
  return TicksOfUnix(seconds, centiseconds);
}

std::int64_t FileTimeFromDosDateTime(std::uint16_t date, std::uint16_t time, unsigned centiseconds) {
  const int year = 1980 + (date >> 9);
  const int month = (date >> 5) & 0x0F;
  const int day = date & 0x1F;
  const int hour = time >> 11;
  const int minute = (time >> 5) & 0x3F;
  // The DOS seconds field counts two-second steps, so each step is 200 centiseconds, and the extra
  // centiseconds are added on top.
  const unsigned stamp = (time & 0x1Fu) * 200 + centiseconds;
  // A zero date word stands for unknown, even though its fields would decode as 1980.
  if (date == 0 || !ValidCivil(year, month, day, hour, minute, stamp)) return 0;
  const std::int64_t local = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 86'400 +
                             hour * 3600 + minute * 60 + stamp / 100;
  return TicksOfUnix(local - LocalOffsetSeconds(local), stamp);
}

std::optional<UNIXTIME> UnixTimeOf(std::int64_t fileTime) {
  if (fileTime == 0) return std::nullopt;
  const std::int64_t seconds = fileTime / FILETIME_TICKS_PER_SECOND - FILETIME_UNIX_EPOCH_SECONDS;
  // The tick remainder times 100 gives nanoseconds.
  const auto nanoseconds = static_cast<std::uint32_t>(fileTime % FILETIME_TICKS_PER_SECOND * 100);
  return UNIXTIME{seconds, nanoseconds};
}

std::string FileTimeIsoText(std::int64_t fileTime) {
  if (fileTime <= 0) return {};
  const std::int64_t seconds = fileTime / FILETIME_TICKS_PER_SECOND;
  const CivilDate date = CivilFromDays(seconds / 86'400 - kDaysFrom1601To1970);
  const std::int64_t ofDay = seconds % 86'400;
  char text[48];
  int length = std::snprintf(text, sizeof text, "%04lld-%02u-%02uT%02lld:%02lld:%02lld",
                             static_cast<long long>(date.year), date.month, date.day,
                             static_cast<long long>(ofDay / 3600), static_cast<long long>(ofDay / 60 % 60),
                             static_cast<long long>(ofDay % 60));
  std::int64_t fraction = fileTime % FILETIME_TICKS_PER_SECOND;
  if (fraction != 0) {
    // The seven digits of a tick fraction are trimmed of trailing zeros: 5,000,000 becomes ".5",
    // 1,230,000 becomes ".123", and 1 stays ".0000001".
    int digits = 7;
    while (fraction % 10 == 0) {
      fraction /= 10;
      --digits;
    }
    length += std::snprintf(text + length, sizeof text - static_cast<std::size_t>(length), ".%0*lld", digits,
                            static_cast<long long>(fraction));
  }
  std::snprintf(text + length, sizeof text - static_cast<std::size_t>(length), "Z");
  return text;
}
