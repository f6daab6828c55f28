// FAT files: along the FAT chain when its length matches the size, otherwise
// (a deleted file, whose FAT entries are free again) as consecutive clusters
// from the first one. Neighbouring clusters are read together, up to
// kCopyStep bytes per read.
#include <algorithm>
#include <vector>

#include "engine/scan/fat_chain.h"
#include "engine/scan/file_writers.h"
#include "engine/volume/engine_state.h"

namespace {

// The chain as runs of neighbouring clusters, copied one run at a time.
void CopyChain(ItemOutput& out, const std::vector<std::uint32_t>& chain, std::uint32_t clusterBytes) {
  std::size_t start = 0;
  while (start < chain.size() && !out.Full()) {
    std::size_t end = start + 1;
    while (end < chain.size() && chain[end] == chain[end - 1] + 1) ++end;
    CopySectors(out, FatClusterToSector(chain[start]), std::uint64_t{clusterBytes} * (end - start));
    start = end;
  }
}

// Consecutive clusters from first on, as far as the volume has clusters.
void CopyConsecutive(ItemOutput& out, std::uint32_t first, std::uint32_t clusterBytes) {
  std::uint32_t limit = FatClusterLimit();
  if (first < FAT_FIRST_CLUSTER || first >= limit) return;
  std::uint64_t available = std::uint64_t{limit - first} * clusterBytes;
  CopySectors(out, FatClusterToSector(first), std::min(available, out.Remaining()));
}

}  // namespace

int WriteFatFile(const NODE& node, ItemOutput& out) {
  std::uint32_t clusterBytes = FatClusterBytes();
  if (node.size == 0 || clusterBytes == 0) return 1;
  BuildClusterChain(node.id);
  std::vector<std::uint32_t> chain = std::move(engine.clusterChain);
  engine.clusterChain.clear();
  std::uint64_t k = chain.size();
  bool chainMatchesSize = k > 0 && (k - 1) * clusterBytes < node.size && node.size <= k * clusterBytes;
  if (chainMatchesSize) {
    CopyChain(out, chain, clusterBytes);
  } else {
    CopyConsecutive(out, node.id, clusterBytes);
  }
  out.PadToSize();
  return 1;
}
