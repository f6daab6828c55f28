/*
 * Reads a run of sectors whole and, when that read fails, rereads it in pieces, recursing until
 * each sector that still fails is counted once.
 */
#include "engine/carving/salvaging_read.h"

#include <algorithm>
#include <cstring>

#include "engine/volume/sector_source.h"

namespace {

constexpr std::size_t kPieceSectors = 8;

}  // namespace

std::uint64_t ReadSectorsSalvaging(std::uint8_t* buffer, std::size_t sectorCount, std::uint64_t firstSector,
                                   std::uint32_t sectorSize) {
  if (ReadSectorsQuietly(buffer, sectorCount * sectorSize, firstSector) == 0) return 0;
  std::uint64_t unread = 0;
  // Runs longer than 8 sectors are split into pieces of 8, shorter ones into single sectors. For
  // example, 20 failing sectors are reread as 8, 8 and 4, and a failing 4 is reread one by one.
  std::size_t piece = sectorCount > kPieceSectors ? kPieceSectors : 1;
  for (std::size_t done = 0; done < sectorCount; done += piece) {
    std::size_t count = std::min(piece, sectorCount - done);
    std::uint8_t* at = buffer + done * sectorSize;
    if (ReadSectorsQuietly(at, count * sectorSize, firstSector + done) == 0) continue;
    unread += count == 1 ? 1 : ReadSectorsSalvaging(at, count, firstSector + done, sectorSize);
  }
  return unread;
}
