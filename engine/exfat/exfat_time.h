#pragma once
// exFAT time stamps: an MS-DOS date and time (two-second steps) with a count
// of 10 ms steps on top and the offset from UTC the writer's clock had.
#include <cstdint>
#include <optional>

struct EXFATTIMESTAMP {
  std::uint32_t packed = 0;    // date in the high 16 bits, time in the low
  std::uint8_t tenMs = 0;      // 0 to 199, added to the seconds; 0 where the format keeps none
  std::uint8_t utcOffset = 0;  // bit 7 valid; bits 0-6 a signed count of 15-minute steps

  std::uint16_t DosDate() const { return static_cast<std::uint16_t>(packed >> 16); }
  int Year() const { return 1980 + static_cast<int>(packed >> 25); }
  int Month() const { return static_cast<int>((packed >> 21) & 0x0F); }
  int Day() const { return static_cast<int>((packed >> 16) & 0x1F); }
  int Hour() const { return static_cast<int>((packed >> 11) & 0x1F); }
  int Minute() const { return static_cast<int>((packed >> 5) & 0x3F); }
  // Seconds with the 10 ms steps, in hundredths: 0 to 5999 on a sound stamp.
  int Centiseconds() const { return static_cast<int>(packed & 0x1F) * 200 + tenMs; }
  // The writer's offset from UTC in minutes, when it recorded one.
  std::optional<int> UtcOffsetMinutes() const;
  // Seconds since 1970-01-01 UTC (whole seconds), when the stamp is a real
  // date and carries its offset; without an offset the time is taken as UTC.
  std::optional<std::int64_t> UnixSeconds() const;
  // As a modification time (see NODE::modified), 10 ms steps kept: in UTC by
  // its offset, or without one as the wall clock of a writer in this
  // machine's time zone; 0 for a stamp that is no real date.
  std::int64_t FileTime() const;
};
