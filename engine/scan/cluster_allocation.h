#pragma once
// What a file system's allocation records say about its clusters, and what is
// built on them alone, whatever the file system: where a deleted file's data
// lies once its cluster chain is gone, and whether those clusters are still
// unclaimed.
//
// A writer hands out the free clusters in rising order, so two files that
// grow side by side (a download beside a log, photos written while a video
// grows) take clusters in turns. A deleted file whose chain is gone is
// therefore read as its first cluster and then the clusters after it that are
// free now, passing over those in use: the live neighbour's clusters are not
// this file's data.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/volume/file_system.h"

class ClusterAllocation {
 public:
  virtual ~ClusterAllocation() = default;
  // Clusters FirstCluster() to ClusterLimit() - 1 exist.
  virtual std::uint32_t FirstCluster() const = 0;
  virtual std::uint32_t ClusterLimit() const = 0;
  // Whether the records mark cluster in use; nothing when they cannot be read
  // (or cluster does not exist).
  virtual std::optional<bool> InUse(std::uint32_t cluster) = 0;
  // The first free cluster from `from` on (itself included) before end; end
  // when there is none; nothing when a record on the way cannot be read.
  virtual std::optional<std::uint32_t> NextFree(std::uint32_t from, std::uint32_t end);
};

struct CLUSTERRUN {
  std::uint32_t first = 0;
  std::uint32_t count = 0;
};

// The clusters a read of a file takes, in file order.
struct CLUSTERPLAN {
  std::vector<CLUSTERRUN> runs;
  std::uint64_t clusters = 0;  // in the runs
  std::uint64_t missing = 0;   // the file's size wants these more: the volume ended, or its records could not be read
  std::uint64_t skipped = 0;   // clusters in use passed over on the way
};

// Adds the run of count clusters from first to plan, joined to the run
// before when it follows it.
void AddClusters(CLUSTERPLAN& plan, std::uint32_t first, std::uint32_t count);

// The plan of a file of wanted clusters whose chain is gone: the clusters of
// chain (its first cluster, and what survives of its chain: clusters the
// file system vouches for, read even when in use), then the free clusters
// after the chain's last one that are not in it, until wanted clusters are
// found or the volume ends. A chain that does not begin with a valid
// cluster gives an empty plan with every cluster missing.
CLUSTERPLAN PlanFreeClusters(ClusterAllocation& allocation, std::span<const std::uint32_t> chain,
                             std::uint64_t wanted);

// Whether the clusters of plan still hold a deleted file's data, as far as
// the allocation records can tell: overwritten when one of them is in use;
// not judged when the plan misses clusters, had to pass over more clusters in
// use than files written side by side explain, is longer than one judgement
// should read, or a record cannot be read; intact otherwise.
DataIntactness JudgeClusterPlan(ClusterAllocation& allocation, const CLUSTERPLAN& plan);
