// Reading a deleted file whose chain is gone, and judging it, over small
// hand-built allocation tables: the first cluster and the free clusters after
// it, passing over those in use, until the size is reached or the volume ends.
#include "engine/scan/cluster_allocation.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Clusters 2 to limit - 1, those in used taken.
class TableAllocation final : public ClusterAllocation {
 public:
  TableAllocation(std::uint32_t limit, std::set<std::uint32_t> used) : limit_(limit), used_(std::move(used)) {}
  std::uint32_t FirstCluster() const override { return 2; }
  std::uint32_t ClusterLimit() const override { return limit_; }
  std::optional<bool> InUse(std::uint32_t cluster) override {
    if (cluster < 2 || cluster >= limit_ || unreadable_.count(cluster) != 0) return std::nullopt;
    return used_.count(cluster) != 0;
  }
  std::set<std::uint32_t> unreadable_;

 private:
  std::uint32_t limit_;
  std::set<std::uint32_t> used_;
};

std::vector<std::uint32_t> Clusters(const CLUSTERPLAN& plan) {
  std::vector<std::uint32_t> clusters;
  for (const CLUSTERRUN& run : plan.runs) {
    for (std::uint32_t i = 0; i < run.count; ++i) clusters.push_back(run.first + i);
  }
  return clusters;
}

struct Case {
  const char* name;
  std::set<std::uint32_t> used;
  std::vector<std::uint32_t> chain;  // the first cluster and what survives of the chain
  std::uint64_t wanted;
  std::vector<std::uint32_t> read;
  std::uint64_t missing;
  DataIntactness judged;
};

TEST(ClusterAllocationTest, FreeClustersAfterTheFirstAreReadAndJudged) {
  const Case cases[] = {
      {"all free", {}, {4}, 3, {4, 5, 6}, 0, DATA_INTACT},
      {"a live cluster in the middle", {6}, {4}, 4, {4, 5, 7, 8}, 0, DATA_INTACT},
      {"a live file's clusters in turns", {5, 7, 9}, {4}, 4, {4, 6, 8, 10}, 0, DATA_INTACT},
      {"live clusters at the end", {14, 15}, {12}, 4, {12, 13}, 2, DATA_NOT_JUDGED},
      {"longer than the free space left", {}, {13}, 5, {13, 14, 15}, 2, DATA_NOT_JUDGED},
      {"a first cluster in use", {4}, {4}, 2, {4, 5}, 0, DATA_OVERWRITTEN},
      {"a chain partly surviving", {}, {4, 9}, 4, {4, 9, 10, 11}, 0, DATA_INTACT},
      {"a chain that led back", {}, {6, 4}, 4, {6, 4, 5, 7}, 0, DATA_INTACT},
      {"a surviving chain marked in use", {9}, {4, 9}, 3, {4, 9, 10}, 0, DATA_OVERWRITTEN},
      {"more clusters passed over than files in turns explain", {3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {2}, 2, {2, 13}, 0,
       DATA_NOT_JUDGED},
      {"an invalid first cluster", {}, {1}, 2, {}, 2, DATA_NOT_JUDGED},
      {"nothing to read", {}, {4}, 0, {}, 0, DATA_NOT_JUDGED},
  };
  for (const Case& c : cases) {
    TableAllocation table(16, c.used);
    const CLUSTERPLAN plan = PlanFreeClusters(table, c.chain, c.wanted);
    EXPECT_EQ(Clusters(plan), c.read) << c.name;
    EXPECT_EQ(plan.clusters, c.read.size()) << c.name;
    EXPECT_EQ(plan.missing, c.missing) << c.name;
    EXPECT_EQ(JudgeClusterPlan(table, plan), c.judged) << c.name;
  }
}

TEST(ClusterAllocationTest, AnUnreadableRecordEndsTheReadAndLeavesItUnjudged) {
  TableAllocation table(16, {5});
  table.unreadable_ = {7};
  const CLUSTERPLAN plan = PlanFreeClusters(table, std::vector<std::uint32_t>{4}, 4);
  EXPECT_EQ(Clusters(plan), (std::vector<std::uint32_t>{4, 6}));
  EXPECT_EQ(plan.missing, 2u);
  EXPECT_EQ(JudgeClusterPlan(table, plan), DATA_NOT_JUDGED);
}

TEST(ClusterAllocationTest, NeighbouringClustersMakeOneRun) {
  TableAllocation table(16, {7});
  const CLUSTERPLAN plan = PlanFreeClusters(table, std::vector<std::uint32_t>{4}, 6);
  ASSERT_EQ(plan.runs.size(), 2u);
  EXPECT_EQ(plan.runs[0].first, 4u);
  EXPECT_EQ(plan.runs[0].count, 3u);
  EXPECT_EQ(plan.runs[1].first, 8u);
  EXPECT_EQ(plan.runs[1].count, 3u);
  EXPECT_EQ(plan.skipped, 1u);
}

}  // namespace
