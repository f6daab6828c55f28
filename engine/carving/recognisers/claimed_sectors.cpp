#include "engine/carving/recognisers/claimed_sectors.h"

CLAIMEDSECTORS& ClaimedSectors() {
  static CLAIMEDSECTORS claimed;
  return claimed;
}

void ClearClaimedSectors() {
  ClaimedSectors().mp3.clear();
  ClaimedSectors().mpeg.clear();
  ClaimedSectors().tar.clear();
}
