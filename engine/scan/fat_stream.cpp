// The data of FAT items: along the FAT chain when its length matches the
// size, otherwise (a deleted file, whose FAT entries are free again) as its
// first cluster and the free clusters after it (see PlanFatClusters).
// Neighbouring clusters make one piece, so a file that was written in one go
// is one read after another.
#include <algorithm>
#include <vector>

#include "engine/scan/fat_chain.h"
#include "engine/scan/fat_file_system.h"
#include "engine/scan/item_stream.h"

namespace {

// The plan as pieces of the device; what it misses reads as zeros counted as unread.
std::vector<DATAPIECE> PlanPieces(const VOLUMEGEOMETRY& v, const CLUSTERPLAN& plan, std::uint64_t size) {
  std::vector<DATAPIECE> pieces;
  const std::uint64_t clusterBytes = FatClusterBytes(v);
  std::uint64_t located = 0;
  for (const CLUSTERRUN& run : plan.runs) {
    const std::uint64_t length = std::min(clusterBytes * run.count, size - located);
    pieces.push_back(DiskPiece(FatClusterToSector(v, run.first), length));
    located += length;
  }
  if (located < size) {
    DATAPIECE rest = ZeroPiece(size - located);
    rest.unreadBytes = rest.length;
    pieces.push_back(std::move(rest));
  }
  return pieces;
}

}  // namespace

std::unique_ptr<ItemStream> OpenFatStream(const Volume& volume, const NODE& item) {
  const VOLUMEGEOMETRY& v = volume.Geometry();
  const std::uint32_t clusterBytes = FatClusterBytes(v);
  if (item.size == 0 || clusterBytes == 0) return std::make_unique<PieceListStream>(std::vector<DATAPIECE>{});
  READREPORT unread;
  const std::vector<std::uint32_t> chain = BuildClusterChain(volume, item.id, &unread);
  FatEntryReader fat(volume, &unread);
  FatAllocation allocation(v, fat);
  return std::make_unique<PieceListStream>(PlanPieces(v, PlanFatClusters(allocation, chain, item.size, clusterBytes),
                                                      item.size));
}
