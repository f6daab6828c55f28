// The data of FAT items: along the FAT chain when its length matches the
// size, otherwise (a deleted file, whose FAT entries are free again) as
// consecutive clusters from the first one. Neighbouring clusters make one
// piece, so a file that was written in one go is one read after another.
#include <algorithm>
#include <vector>

#include "engine/scan/fat_chain.h"
#include "engine/scan/fat_file_system.h"
#include "engine/scan/item_stream.h"

namespace {

// The chain as pieces of neighbouring clusters.
std::vector<DATAPIECE> ChainPieces(const VOLUMEGEOMETRY& v, const std::vector<std::uint32_t>& chain) {
  std::vector<DATAPIECE> pieces;
  const std::uint32_t clusterBytes = FatClusterBytes(v);
  std::size_t start = 0;
  while (start < chain.size()) {
    std::size_t end = start + 1;
    while (end < chain.size() && chain[end] == chain[end - 1] + 1) ++end;
    pieces.push_back(DiskPiece(FatClusterToSector(v, chain[start]), std::uint64_t{clusterBytes} * (end - start)));
    start = end;
  }
  return pieces;
}

// Consecutive clusters from first on, as far as the volume has clusters.
std::vector<DATAPIECE> ConsecutivePieces(const VOLUMEGEOMETRY& v, std::uint32_t first, std::uint64_t size) {
  const std::uint32_t limit = FatClusterLimit(v);
  if (first < FAT_FIRST_CLUSTER || first >= limit) return {};
  const std::uint64_t available = std::uint64_t{limit - first} * FatClusterBytes(v);
  return {DiskPiece(FatClusterToSector(v, first), std::min(available, size))};
}

}  // namespace

std::unique_ptr<ItemStream> OpenFatStream(const Volume& volume, const NODE& item) {
  const VOLUMEGEOMETRY& v = volume.Geometry();
  const std::uint32_t clusterBytes = FatClusterBytes(v);
  if (item.size == 0 || clusterBytes == 0) return std::make_unique<PieceListStream>(std::vector<DATAPIECE>{});
  READREPORT unread;
  const std::vector<std::uint32_t> chain = BuildClusterChain(volume, item.id, &unread);
  const std::uint64_t k = chain.size();
  const bool chainMatchesSize = k > 0 && (k - 1) * clusterBytes < item.size && item.size <= k * clusterBytes;
  return std::make_unique<PieceListStream>(chainMatchesSize ? ChainPieces(v, chain)
                                                            : ConsecutivePieces(v, item.id, item.size));
}
