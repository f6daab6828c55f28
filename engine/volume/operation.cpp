#include "engine/volume/operation.h"


std::uint64_t UnreadSectors(const READREPORT& report, std::uint32_t sectorBytes) {
  if (sectorBytes == 0) sectorBytes = 512;
  std::uint64_t sectors = 0;
  for (const UNREADRANGE& range : report.Ranges()) sectors += (range.length + sectorBytes - 1) / sectorBytes;
  return sectors;
}
