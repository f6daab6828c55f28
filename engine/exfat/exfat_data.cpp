#include "engine/exfat/exfat_data.h"

#include <algorithm>
#include <cstring>

#include "engine/exfat/exfat_layout.h"
#include "engine/exfat/exfat_scan.h"

namespace {

// A file over more clusters than these is not judged: one hover would read
// too much of the bitmap.
constexpr std::uint64_t kMaxJudgedClusters = std::uint64_t{1} << 22;

std::uint64_t CeilDiv(std::uint64_t value, std::uint64_t by) { return value / by + (value % by != 0 ? 1 : 0); }

// The run of count clusters from first, cut at the heap's end, as one extent of at most bytes.
void AddRun(EXFATDATAPLAN& plan, const EXFATGEOMETRY& g, std::uint32_t first, std::uint64_t count, std::uint64_t bytes) {
  if (!g.IsHeapCluster(first)) return;
  count = std::min<std::uint64_t>(count, g.ClusterLimit() - first);
  const std::uint64_t length = std::min<std::uint64_t>(count * g.ClusterBytes(), bytes - plan.storedBytes);
  if (length == 0) return;
  plan.extents.push_back({g.ClusterOffset(first), length});
  plan.storedBytes += length;
}

// The chain, when it spans the file, closes with the end mark, and (for a
// deleted file) is free throughout; else empty.
std::vector<std::uint32_t> UsableChain(EXFATVOLUME& volume, const EXFATFILEDATA& data, std::uint64_t clusters) {
  bool closed = false;
  std::vector<std::uint32_t> chain = ExfatChain(volume, data.firstCluster, clusters + 1, &closed);
  if (!closed || chain.size() != clusters) return {};
  if (data.deleted) {
    for (std::uint32_t c : chain) {
      if (volume.ClusterInUse(c) != false) return {};
    }
  }
  return chain;
}

}  // namespace

EXFATFILEDATA ExfatFileDataOf(EXFATVOLUME& volume, const NODE& node) {
  EXFATFILEDATA data{node.id, node.size, node.size, false, !node.IsLive()};
  if (node.locations == nullptr) return data;
  const std::optional<std::uint64_t> offset = ExfatStreamOffset(*node.locations, volume);
  if (!offset) return data;
  std::uint8_t entry[EXFAT_ENTRY_BYTES];
  if (volume.Read(*offset, entry, true) != 0) {
    data.entryUnreadable = true;
    return data;
  }
  const ByteSpan bytes(entry);
  const bool isStream = (entry[0] & ~EXFAT_IN_USE) == EXFAT_DELETED_STREAM_EXTENSION;
  if (!isStream || Le32(bytes, offsetof(EXFATSTREAMENTRY, firstCluster)) != node.id ||
      Le64(bytes, offsetof(EXFATSTREAMENTRY, dataLength)) != node.size) {
    return data;
  }
  data.validDataLength = Le64(bytes, offsetof(EXFATSTREAMENTRY, validDataLength));
  data.noFatChain = (Le8(bytes, offsetof(EXFATSTREAMENTRY, generalSecondaryFlags)) & EXFAT_FLAG_NO_FAT_CHAIN) != 0;
  return data;
}

EXFATDATAPLAN PlanExfatData(EXFATVOLUME& volume, const EXFATFILEDATA& data) {
  const EXFATGEOMETRY& g = volume.Geometry();
  EXFATDATAPLAN plan;
  plan.size = data.dataLength;
  const std::uint64_t stored = std::min(data.validDataLength, data.dataLength);
  if (stored == 0 || !g.IsHeapCluster(data.firstCluster)) return plan;
  const std::uint64_t clusters = CeilDiv(stored, g.ClusterBytes());
  if (data.noFatChain) {
    plan.path = ExfatDataPath::NoFatChain;
    AddRun(plan, g, data.firstCluster, clusters, stored);
    return plan;
  }
  const std::vector<std::uint32_t> chain = UsableChain(volume, data, CeilDiv(data.dataLength, g.ClusterBytes()));
  if (chain.empty()) {
    plan.path = ExfatDataPath::Contiguous;
    AddRun(plan, g, data.firstCluster, clusters, stored);
    return plan;
  }
  plan.path = ExfatDataPath::Chain;
  for (std::size_t start = 0; start < chain.size() && plan.storedBytes < stored;) {
    std::size_t end = start + 1;
    while (end < chain.size() && chain[end] == chain[end - 1] + 1) ++end;
    AddRun(plan, g, chain[start], end - start, stored);
    start = end;
  }
  return plan;
}

std::vector<DATAPIECE> ExfatDataPieces(const EXFATVOLUME& volume, const EXFATDATAPLAN& plan) {
  std::vector<DATAPIECE> pieces;
  const std::uint8_t shift = volume.Geometry().bytesPerSectorShift;
  for (const EXFATEXTENT& extent : plan.extents) {
    pieces.push_back(DiskPiece((volume.VolumeOffset() + extent.volumeOffset) >> shift, extent.length));
  }
  if (plan.size > plan.storedBytes) pieces.push_back(ZeroPiece(plan.size - plan.storedBytes));
  return pieces;
}

const char* ExfatDataPathText(ExfatDataPath path) {
  switch (path) {
    case ExfatDataPath::NoFatChain: return "read as the one run of clusters its entry names";
    case ExfatDataPath::Chain: return "read along its FAT chain, whose clusters are all still free";
    case ExfatDataPath::Contiguous:
      return "read as the clusters that follow its first one, its FAT chain being gone or taken";
    case ExfatDataPath::Empty: break;
  }
  return "";
}

DataIntactness JudgeExfatData(EXFATVOLUME& volume, const EXFATFILEDATA& data) {
  if (!data.deleted) return DATA_NOT_JUDGED;
  const EXFATDATAPLAN plan = PlanExfatData(volume, data);
  if (plan.path == ExfatDataPath::Empty || !volume.HasBitmap()) return DATA_NOT_JUDGED;
  const EXFATGEOMETRY& g = volume.Geometry();
  const std::uint64_t heapStart = std::uint64_t{g.clusterHeapOffset} << g.bytesPerSectorShift;
  std::uint64_t judged = 0;
  for (const EXFATEXTENT& extent : plan.extents) {
    const std::uint64_t first = (extent.volumeOffset - heapStart) / g.ClusterBytes() + EXFAT_FIRST_CLUSTER;
    const std::uint64_t count = CeilDiv(extent.length, g.ClusterBytes());
    judged += count;
    if (judged > kMaxJudgedClusters) return DATA_NOT_JUDGED;
    for (std::uint64_t c = first; c < first + count; ++c) {
      const std::optional<bool> inUse = volume.ClusterInUse(static_cast<std::uint32_t>(c));
      if (!inUse) return DATA_NOT_JUDGED;
      if (*inUse) return DATA_OVERWRITTEN;
    }
  }
  return DATA_INTACT;
}
