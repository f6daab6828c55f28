/*
 * Converts exFAT timestamps (a packed MS-DOS date and time, 10 ms increments and an optional UTC
 * offset) to FILETIME ticks and Unix seconds, shifting to UTC only when the offset is marked
 * valid.
 */
#include "engine/exfat/exfat_time.h"

#include "engine/scan/file_time.h"

namespace {

// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
std::int64_t DaysFromCivil(int year, int month, int day) {
  year -= month <= 2 ? 1 : 0;
  const int era = (year >= 0 ? year : year - 399) / 400;
  const int yearOfEra = year - era * 400;
  const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  // For 1970-01-01: year 1969, era 4, yearOfEra 369, dayOfYear 306, dayOfEra 135080, so 4·146097 +
  // 135080 − 719468 = 0.
  return std::int64_t{era} * 146097 + dayOfEra - 719468;
}

}  // namespace

std::int64_t EXFATTIMESTAMP::FileTime() const {
  const std::optional<int> offset = UtcOffsetMinutes();
  if (!offset) return FileTimeFromDosDateTime(DosDate(), static_cast<std::uint16_t>(packed & 0xFFFF), tenMs);
  const std::int64_t stamp =
      FileTimeFromUtc(Year(), Month(), Day(), Hour(), Minute(), static_cast<unsigned>(Centiseconds()));
  return stamp == 0 ? 0 : stamp - std::int64_t{*offset} * 60 * FILETIME_TICKS_PER_SECOND;
}

std::optional<int> EXFATTIMESTAMP::UtcOffsetMinutes() const {
  if ((utcOffset & 0x80) == 0) return std::nullopt;
  // Bit 6 signs the 7-bit field: 0xFC gives 124 − 128 = −4 steps, or −60 minutes.
  const int steps = (utcOffset & 0x40) != 0 ? static_cast<int>(utcOffset & 0x7F) - 128 : (utcOffset & 0x3F);
  return steps * 15;
}

std::optional<std::int64_t> EXFATTIMESTAMP::UnixSeconds() const {
  if (Month() < 1 || Month() > 12 || Day() < 1 || Hour() > 23 || Minute() > 59 || Centiseconds() > 5999) {
    return std::nullopt;
  }
  const std::int64_t local = DaysFromCivil(Year(), Month(), Day()) * 86400 + Hour() * 3600 + Minute() * 60 +
                             Centiseconds() / 100;
  // With no valid offset, the time counts as UTC.
  return local - std::int64_t{UtcOffsetMinutes().value_or(0)} * 60;
}
