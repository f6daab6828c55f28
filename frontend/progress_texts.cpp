/*
 * Formats the progress dialog's texts: the percentage, the wait message, clocks, time left, phase
 * and rate. ProgressPercentage splits done/total into a whole quotient and a remainder, scaling
 * only the remainder by 100 through ScaledShare, so huge counts never overflow 64 bits. The other
 * functions print into fixed buffers with snprintf.
 */
#include "frontend/progress_texts.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace {

// floor(rest * factor / total) for rest < total, without 128-bit arithmetic
// (the 32-bit Windows build has none): the product is built bit by bit as a
// quotient and a remainder below total, so nothing overflows.
std::uint64_t ScaledShare(std::uint64_t rest, std::uint64_t factor, std::uint64_t total) {
  std::uint64_t quotient = 0;
  std::uint64_t remainder = 0;
  // Walks factor's bits from the top, doubling the quotient/remainder pair at each bit and adding
  // rest when the bit is set. For example, rest 1, factor 100 and total 3 yield 33.
  for (int bit = 63; bit >= 0; --bit) {
    quotient *= 2;
    // This is 2*remainder >= total, tested without forming the doubled value, which could pass 64
    // bits.
    if (remainder >= total - remainder) {
      remainder -= total - remainder;
      ++quotient;
    } else {
      remainder *= 2;
    }
    if ((factor >> bit & 1) == 0) continue;
    // This is remainder + rest >= total; because rest < total, total - rest cannot wrap.
    if (remainder >= total - rest) {
      remainder -= total - rest;
      ++quotient;
    } else {
      remainder += rest;
    }
  }
  return quotient;
}

}  // namespace

std::uint32_t ProgressPercentage(std::uint64_t done, std::uint64_t total) {
  if (total == 0) return 0;
  constexpr std::uint64_t kMost = std::numeric_limits<std::uint32_t>::max();
  const std::uint64_t whole = done / total;
  // Beyond this, whole * 100 would exceed 32 bits, so the result saturates at 4294967295.
  if (whole > kMost / 100) return static_cast<std::uint32_t>(kMost);
  // For example, done 7 and total 3 give whole 2, so 200 + ScaledShare(1, 100, 3) = 233.
  return static_cast<std::uint32_t>(std::min(whole * 100 + ScaledShare(done % total, 100, total), kMost));
}

std::string ProgressMessage(TaskKind kind) {
  const char* doing = "doing fast file search";
  // Later checks override earlier ones; FastFileSearch keeps the default wording.
  if (kind == TaskKind::SaveData) doing = "saving data";
  if (kind == TaskKind::LostFileSearch) doing = "doing lost file search";
  if (kind == TaskKind::CreateImage) doing = "creating drive image";
  return std::string("Please wait while Retrova is ") + doing + ".\nThis process may take several minutes.";
}

std::string ClockText(std::uint32_t seconds) {
  char text[32];
  // Hours do not wrap at 24: 90061 seconds prints "25:01:01".
  std::snprintf(text, sizeof text, "%02u:%02u:%02u", seconds / 3600, seconds / 60 % 60, seconds % 60);
  return text;
}

std::string TimeLeftText(std::optional<double> secondsLeft) {
  if (!secondsLeft) return "estimating...";
  // 360000 seconds is 100 hours.
  if (*secondsLeft >= 360000) return "more than 100 hours";
  // Adding 0.5 before truncation rounds to the nearest second.
  return "about " + ClockText(static_cast<std::uint32_t>(*secondsLeft + 0.5));
}

std::string PhaseText(int phase, int phases) {
  char text[64];
  std::snprintf(text, sizeof text, "Processing phase %d of %d", phase, phases);
  return text;
}

ProgressUnit PhaseUnit(TaskKind kind, int phase, int phases) {
  const bool searching = kind == TaskKind::LostFileSearch && (phase == 2 || phases == 1);
  return kind == TaskKind::CreateImage || searching ? ProgressUnit::Sectors : ProgressUnit::Items;
}

std::string RateText(double perSecond, ProgressUnit unit, std::uint32_t bytesPerSector) {
  char text[64];
  if (unit == ProgressUnit::Sectors) {
    // Sectors per second times bytes per sector, in decimal megabytes; for example, 24414.0625 ×
    // 512 gives "12.5 MB/s".
    std::snprintf(text, sizeof text, "Rate: %.1f MB/s", perSecond * bytesPerSector / 1e6);
  } else {
    std::snprintf(text, sizeof text, "Rate: %.0f items/s", perSecond);
  }
  return text;
}
