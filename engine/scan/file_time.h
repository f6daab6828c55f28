#pragma once
// Time stamps of the file systems to the MS-DOS dates the item tree keeps and
// to the modification time each item carries: 100-nanosecond steps since
// 1601-01-01 UTC (the form NTFS stores), 0 when unknown.
#include <cstdint>
#include <optional>
#include <string>

// The MS-DOS date (bits 15-9 year - 1980, 8-5 month, 4-0 day) of a FILETIME
// (100-nanosecond steps since 1601-01-01), taken as it stands with no time-zone
// conversion. 0 (unknown) for a time before 1980 or after 2107, which the
// format cannot hold.
std::uint16_t DosDateFromFileTime(std::uint64_t fileTime);

inline constexpr std::int64_t FILETIME_TICKS_PER_SECOND = 10'000'000;
// Seconds from 1601-01-01 to 1970-01-01.
inline constexpr std::int64_t FILETIME_UNIX_EPOCH_SECONDS = 11'644'473'600;

// The time of an MS-DOS date and time (two-second steps) with centiseconds
// more, read as the wall clock of a writer in this machine's time zone (FAT
// keeps no zone: writers store their local time). 0 for an invalid date.
std::int64_t FileTimeFromDosDateTime(std::uint16_t date, std::uint16_t time, unsigned centiseconds = 0);
// The time of a civil date and time in UTC, centiseconds included; 0 for an
// invalid one.
std::int64_t FileTimeFromUtc(int year, int month, int day, int hour, int minute, unsigned centiseconds);

// Seconds and nanoseconds since 1970-01-01 UTC; nothing for 0 (unknown).
struct UNIXTIME {
  std::int64_t seconds = 0;
  std::uint32_t nanoseconds = 0;
};
std::optional<UNIXTIME> UnixTimeOf(std::int64_t fileTime);

// "YYYY-MM-DDTHH:MM:SS[.fraction]Z" in UTC, the fraction without trailing
// zeros; "" for 0 (unknown).
std::string FileTimeIsoText(std::int64_t fileTime);
