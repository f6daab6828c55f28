#include "frontend/progress_texts.h"

#include <cstdio>
#include <limits>

std::uint32_t ProgressPercentage(std::uint64_t done, std::uint64_t total) {
  if (total == 0) return 0;
  const unsigned __int128 percent = static_cast<unsigned __int128>(done) * 100 / total;
  return percent > std::numeric_limits<std::uint32_t>::max() ? std::numeric_limits<std::uint32_t>::max()
                                                              : static_cast<std::uint32_t>(percent);
}

std::string ProgressMessage(TaskKind kind) {
  const char* doing = "doing fast file search";
  if (kind == TaskKind::SaveData) doing = "saving data";
  if (kind == TaskKind::LostFileSearch) doing = "doing lost file search";
  if (kind == TaskKind::CreateImage) doing = "creating drive image";
  return std::string("Please wait while Retrova is ") + doing + ".\nThis process may take several minutes.";
}

std::string ClockText(std::uint32_t seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%02u:%02u:%02u", seconds / 3600, seconds / 60 % 60, seconds % 60);
  return text;
}

std::string TimeLeftText(std::optional<double> secondsLeft) {
  if (!secondsLeft) return "estimating...";
  if (*secondsLeft >= 360000) return "more than 100 hours";
  return "about " + ClockText(static_cast<std::uint32_t>(*secondsLeft + 0.5));
}

std::string PhaseText(int phase, int phases) {
  char text[64];
  std::snprintf(text, sizeof text, "Processing phase %d of %d", phase, phases);
  return text;
}

std::string RateText(double perSecond, ProgressUnit unit, std::uint32_t bytesPerSector) {
  char text[64];
  if (unit == ProgressUnit::Sectors) {
    std::snprintf(text, sizeof text, "Rate: %.1f MB/s", perSecond * bytesPerSector / 1e6);
  } else {
    std::snprintf(text, sizeof text, "Rate: %.0f items/s", perSecond);
  }
  return text;
}
