#include "engine/scan/cluster_allocation.h"

#include <algorithm>
#include <unordered_set>

namespace {

// Files growing side by side pass over the clusters of the others: a few
// such files explain a few clusters in use per cluster of the file's own.
// Past this ratio the free clusters found are more likely another deleted
// file's than this one's.
constexpr std::uint64_t kPlausibleSkipsPerCluster = 4;
// A plan over more clusters than this is not judged: one hover would read
// too much of the records.
constexpr std::uint64_t kMaxJudgedClusters = std::uint64_t{1} << 22;

}  // namespace

std::optional<std::uint32_t> ClusterAllocation::NextFree(std::uint32_t from, std::uint32_t end) {
  for (std::uint32_t cluster = from; cluster < end; ++cluster) {
    const std::optional<bool> inUse = InUse(cluster);
    if (!inUse) return std::nullopt;
    if (!*inUse) return cluster;
  }
  return end;
}

void AddClusters(CLUSTERPLAN& plan, std::uint32_t first, std::uint32_t count) {
  if (count == 0) return;
  plan.clusters += count;
  if (!plan.runs.empty() && std::uint64_t{plan.runs.back().first} + plan.runs.back().count == first) {
    plan.runs.back().count += count;
    return;
  }
  plan.runs.push_back({first, count});
}

CLUSTERPLAN PlanFreeClusters(ClusterAllocation& allocation, std::span<const std::uint32_t> chain,
                             std::uint64_t wanted) {
  CLUSTERPLAN plan;
  const std::uint32_t limit = allocation.ClusterLimit();
  const auto valid = [&](std::uint32_t c) { return c >= allocation.FirstCluster() && c < limit; };
  if (wanted == 0) return plan;
  if (chain.empty() || !valid(chain.front())) {
    plan.missing = wanted;
    return plan;
  }
  std::unordered_set<std::uint32_t> taken;
  for (std::uint32_t c : chain) {
    if (plan.clusters == wanted || !valid(c)) break;
    AddClusters(plan, c, 1);
    if (chain.size() > 1) taken.insert(c);
  }
  std::uint32_t cluster = plan.runs.back().first + plan.runs.back().count;
  // Each step takes a cluster or moves past one, so the walk ends at limit.
  while (plan.clusters < wanted && cluster < limit) {
    const std::optional<std::uint32_t> free = allocation.NextFree(cluster, limit);
    if (!free) break;
    plan.skipped += *free - cluster;
    if (*free == limit) break;
    if (taken.count(*free) == 0) {
      AddClusters(plan, *free, 1);
    }
    cluster = *free + 1;
  }
  plan.missing = wanted - plan.clusters;
  return plan;
}

DataIntactness JudgeClusterPlan(ClusterAllocation& allocation, const CLUSTERPLAN& plan) {
  if (plan.clusters == 0 || plan.missing != 0 || plan.clusters > kMaxJudgedClusters) return DATA_NOT_JUDGED;
  if (plan.skipped > plan.clusters * kPlausibleSkipsPerCluster) return DATA_NOT_JUDGED;
  for (const CLUSTERRUN& run : plan.runs) {
    for (std::uint64_t c = run.first; c < std::uint64_t{run.first} + run.count; ++c) {
      const std::optional<bool> inUse = allocation.InUse(static_cast<std::uint32_t>(c));
      if (!inUse) return DATA_NOT_JUDGED;
      if (*inUse) return DATA_OVERWRITTEN;
    }
  }
  return DATA_INTACT;
}
