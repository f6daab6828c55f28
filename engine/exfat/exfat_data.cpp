/*
 * Plans where an exFAT file's bytes lie and turns the plan into device pieces. ExfatFileDataOf
 * rereads the item's Stream Extension for ValidDataLength and the NoFatChain flag. PlanExfatData
 * then picks one way to find the clusters (the named run, the whole free FAT chain, or the first
 * cluster plus free clusters after it), and AddExtents cuts those clusters to the stored bytes.
 * ExfatDataPieces, ExfatDataPathText and JudgeExfatData all start from that one plan, so reading,
 * describing and judging use the same clusters.
 */
#include "engine/exfat/exfat_data.h"

#include <algorithm>
#include <cstring>

#include "engine/exfat/exfat_layout.h"
#include "engine/exfat/exfat_scan.h"

namespace {

// Rounds up: 10000 bytes in 4096-byte clusters gives 2 + 1 = 3.
std::uint64_t CeilDiv(std::uint64_t value, std::uint64_t by) { return value / by + (value % by != 0 ? 1 : 0); }

// The chain, when it spans the file, closes with the end mark, and (for a
// deleted file) is free throughout; else empty.
std::vector<std::uint32_t> UsableChain(EXFATVOLUME& volume, const EXFATFILEDATA& data, std::uint64_t clusters) {
  bool closed = false;
  // One link more than the file needs is asked for, so a chain longer than the file fails the size
  // test below.
  std::vector<std::uint32_t> chain = ExfatChain(volume, data.firstCluster, clusters + 1, &closed);
  if (!closed || chain.size() != clusters) return {};
  if (data.deleted) {
    for (std::uint32_t c : chain) {
      // ClusterInUse gives an optional: an unknown state compares unequal to false, so it refuses
      // the chain just as a used cluster does.
      if (volume.ClusterInUse(c) != false) return {};
    }
  }
  return chain;
}

// The first cluster and the clusters of its chain that follow it while they are free.
std::vector<std::uint32_t> SurvivingChain(EXFATVOLUME& volume, std::uint32_t first, std::uint64_t clusters) {
  std::vector<std::uint32_t> chain = ExfatChain(volume, first, clusters);
  std::size_t kept = 1;
  while (kept < chain.size() && volume.ClusterInUse(chain[kept]) == false) ++kept;
  // The min keeps an empty chain empty.
  chain.resize(std::min(kept, chain.size()));
  return chain;
}

// The run of count clusters from first, cut at the heap's end.
CLUSTERPLAN RunPlan(const EXFATGEOMETRY& g, std::uint32_t first, std::uint64_t count) {
  CLUSTERPLAN plan;
  // Example: 100 clusters make the limit 102, so a run of 5 from cluster 100 finds 2 and counts 3
  // missing. first is a heap cluster, so the subtraction cannot wrap.
  const std::uint64_t found = std::min<std::uint64_t>(count, g.ClusterLimit() - first);
  AddClusters(plan, first, static_cast<std::uint32_t>(found));
  plan.missing = count - found;
  return plan;
}

CLUSTERPLAN ChainPlan(const std::vector<std::uint32_t>& chain) {
  CLUSTERPLAN plan;
  // The chain's order is kept, since extents follow file order.
  for (std::uint32_t c : chain) AddClusters(plan, c, 1);
  return plan;
}

// The extents of plan.clusters, together at most stored bytes.
void AddExtents(EXFATDATAPLAN& plan, const EXFATGEOMETRY& g, std::uint64_t stored) {
  for (const CLUSTERRUN& run : plan.clusters.runs) {
    // Each run gives its clusters' bytes until the stored total is reached: with 4096-byte
    // clusters, 10000 stored bytes and three single-cluster runs, the extents are 4096, 4096 and
    // 1808.
    const std::uint64_t length = std::min<std::uint64_t>(std::uint64_t{run.count} * g.ClusterBytes(),
                                                         stored - plan.storedBytes);
    // Once the stored bytes are covered, later runs add nothing.
    if (length == 0) break;
    plan.extents.push_back({g.ClusterOffset(run.first), length});
    plan.storedBytes += length;
  }
  // Stored bytes no run reached, as when a run plan has missing clusters.
  plan.unreadBytes = stored - plan.storedBytes;
}

}  // namespace

std::uint32_t ExfatAllocation::FirstCluster() const { return EXFAT_FIRST_CLUSTER; }

std::uint32_t ExfatAllocation::ClusterLimit() const {
  // The 64-bit limit is capped to fit the 32-bit interface.
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(volume_.Geometry().ClusterLimit(), 0xFFFFFFFFu));
}

EXFATFILEDATA ExfatFileDataOf(EXFATVOLUME& volume, const NODE& node) {
  // Defaults kept when the entry cannot be used: the item's id as first cluster, its whole size
  // valid, a FAT chain, and deleted unless the item is live.
  EXFATFILEDATA data{node.id, node.size, node.size, false, !node.IsLive()};
  if (node.locations == nullptr) return data;
  const std::optional<std::uint64_t> offset = ExfatStreamOffset(*node.locations, volume);
  if (!offset) return data;
  std::uint8_t entry[EXFAT_ENTRY_BYTES];
  // An unreadable entry keeps the defaults but is flagged; OpenStream passes the flag on to its
  // stream.
  if (volume.Read(*offset, entry, true) != 0) {
    data.entryUnreadable = true;
    return data;
  }
  const ByteSpan bytes(entry);
  // The in-use bit is masked off, so live and deleted Stream Extensions both pass.
  const bool isStream = (entry[0] & ~EXFAT_IN_USE) == EXFAT_DELETED_STREAM_EXTENSION;
  // An entry that no longer names the item's first cluster and size is not taken as the item's,
  // and the defaults stand.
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
  // Bytes past ValidDataLength were never written, so only the smaller length is read from
  // clusters.
  const std::uint64_t stored = std::min(data.validDataLength, data.dataLength);
  // No stored bytes or a first cluster outside the heap leaves the path Empty; ExfatDataPieces
  // then gives only zeros.
  if (stored == 0 || !g.IsHeapCluster(data.firstCluster)) return plan;
  const std::uint64_t clusters = CeilDiv(stored, g.ClusterBytes());
  std::vector<std::uint32_t> chain;
  if (data.noFatChain) {
    plan.path = ExfatDataPath::NoFatChain;
    plan.clusters = RunPlan(g, data.firstCluster, clusters);
  } else if (!(chain = UsableChain(volume, data, CeilDiv(data.dataLength, g.ClusterBytes()))).empty()) {
    plan.path = ExfatDataPath::Chain;
    plan.clusters = ChainPlan(chain);
  } else if (!volume.HasBitmap()) {
    // Nothing tells free clusters from used ones: the run a file written in one piece takes.
    plan.path = ExfatDataPath::FreeClusters;
    plan.clusters = RunPlan(g, data.firstCluster, clusters);
  } else {
    plan.path = ExfatDataPath::FreeClusters;
    ExfatAllocation allocation(volume);
    // PlanFreeClusters is given the surviving chain and the number of clusters the stored bytes
    // need.
    plan.clusters = PlanFreeClusters(allocation, SurvivingChain(volume, data.firstCluster, clusters), clusters);
  }
  AddExtents(plan, g, stored);
  return plan;
}

std::vector<DATAPIECE> ExfatDataPieces(const EXFATVOLUME& volume, const EXFATDATAPLAN& plan) {
  std::vector<DATAPIECE> pieces;
  const std::uint8_t shift = volume.Geometry().bytesPerSectorShift;
  for (const EXFATEXTENT& extent : plan.extents) {
    // Sector index on the device: the volume's start plus the extent's offset, shifted by the
    // volume's sector size.
    pieces.push_back(DiskPiece((volume.VolumeOffset() + extent.volumeOffset) >> shift, extent.length));
  }
  // The zeros cover both bytes past ValidDataLength and stored bytes no cluster reached; only the
  // latter are counted as unread.
  if (plan.size > plan.storedBytes) {
    DATAPIECE rest = ZeroPiece(plan.size - plan.storedBytes);
    rest.unreadBytes = plan.unreadBytes;
    pieces.push_back(std::move(rest));
  }
  return pieces;
}

const char* ExfatDataPathText(ExfatDataPath path) {
  switch (path) {
    case ExfatDataPath::NoFatChain: return "read as the one run of clusters its entry names";
    case ExfatDataPath::Chain: return "read along its FAT chain, whose clusters are all still free";
    case ExfatDataPath::FreeClusters:
      return "read as its first cluster and the free clusters after it, its FAT chain being gone or taken";
    case ExfatDataPath::Empty: break;
  }
  return "";
}

DataIntactness JudgeExfatData(EXFATVOLUME& volume, const EXFATFILEDATA& data) {
  // Live files and volumes without a bitmap are not judged, since nothing would show whether their
  // clusters were reused.
  if (!data.deleted || !volume.HasBitmap()) return DATA_NOT_JUDGED;
  const EXFATDATAPLAN plan = PlanExfatData(volume, data);
  if (plan.path == ExfatDataPath::Empty) return DATA_NOT_JUDGED;
  ExfatAllocation allocation(volume);
  return JudgeClusterPlan(allocation, plan.clusters);
}
