// The rescue map against a model with one status per byte: whatever the
// marks, the blocks must describe exactly the model's bytes, cover the map
// without gaps, never leave two neighbours with one status, and keep counts,
// searches and unfinished stretches in step with the blocks.
#include "engine/imaging/rescue_map.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

constexpr BlockStatus kStatuses[] = {BlockStatus::NonTried, BlockStatus::NonTrimmed, BlockStatus::NonScraped,
                                     BlockStatus::Bad, BlockStatus::Finished};

void ExpectMatchesModel(const RescueMap& map, const std::vector<BlockStatus>& model) {
  std::uint64_t next = 0;
  BlockStatus previous{};
  for (const MAPBLOCK& block : map.Blocks()) {
    ASSERT_EQ(block.extent.offset, next) << "blocks must follow each other";
    ASSERT_GT(block.extent.length, 0u);
    if (next != 0) {
      EXPECT_NE(block.status, previous) << "neighbours at " << next << " share a status";
    }
    for (std::uint64_t i = block.extent.offset; i < block.extent.End(); ++i) ASSERT_EQ(block.status, model[i]) << i;
    next = block.extent.End();
    previous = block.status;
  }
  EXPECT_EQ(next, model.size());
  for (BlockStatus status : kStatuses) {
    EXPECT_EQ(map.BytesWith(status), static_cast<std::uint64_t>(std::count(model.begin(), model.end(), status)));
  }
}

// The first stretch of status at or after from, by walking the model.
std::optional<BYTEEXTENT> ModelNext(const std::vector<BlockStatus>& model, BlockStatus status, std::uint64_t from) {
  std::uint64_t i = from;
  while (i < model.size() && model[i] != status) ++i;
  if (i >= model.size()) return std::nullopt;
  std::uint64_t end = i;
  while (end < model.size() && model[end] == status) ++end;
  return BYTEEXTENT{i, end - i};
}

std::optional<BYTEEXTENT> ModelPrevious(const std::vector<BlockStatus>& model, BlockStatus status,
                                        std::uint64_t before) {
  std::uint64_t i = std::min<std::uint64_t>(before, model.size());
  while (i > 0 && model[i - 1] != status) --i;
  if (i == 0) return std::nullopt;
  std::uint64_t start = i;
  while (start > 0 && model[start - 1] == status) --start;
  return BYTEEXTENT{start, i - start};
}

TEST(RescueMapTest, RandomMarksAgreeWithAByteModel) {
  std::mt19937 random(21);
  for (std::uint64_t size : {1u, 2u, 7u, 64u, 1000u}) {
    SCOPED_TRACE(size);
    RescueMap map(size);
    std::vector<BlockStatus> model(size, BlockStatus::NonTried);
    for (int round = 0; round < 400; ++round) {
      std::uint64_t offset = random() % (size + 2);  // sometimes past the end: clipped
      std::uint64_t length = random() % (size / 3 + 2);
      BlockStatus status = kStatuses[random() % 5];
      map.Mark({offset, length}, status);
      for (std::uint64_t i = offset; i < std::min(offset + length, size); ++i) model[i] = status;
      ASSERT_NO_FATAL_FAILURE(ExpectMatchesModel(map, model)) << "round " << round;
      std::uint64_t probe = random() % (size + 1);
      for (BlockStatus s : kStatuses) {
        EXPECT_EQ(map.NextWith(s, probe), ModelNext(model, s, probe)) << probe;
        EXPECT_EQ(map.PreviousWith(s, probe), ModelPrevious(model, s, probe)) << probe;
      }
      if (probe < size) {
        EXPECT_EQ(map.StatusAt(probe), model[probe]);
      }
    }
  }
}

TEST(RescueMapTest, FailedAreasAndUnfinishedStretches) {
  RescueMap map(100);
  map.Mark({0, 100}, BlockStatus::Finished);
  map.Mark({10, 5}, BlockStatus::Bad);
  map.Mark({15, 5}, BlockStatus::NonScraped);  // touches the bad block: one area
  map.Mark({40, 10}, BlockStatus::NonTried);   // not failed, but unfinished
  map.Mark({50, 1}, BlockStatus::NonTrimmed);  // adjoins the non-tried stretch
  map.Mark({99, 1}, BlockStatus::Bad);
  EXPECT_EQ(map.FailedAreas(), 3u);
  EXPECT_EQ(map.UnfinishedExtents(), (std::vector<BYTEEXTENT>{{10, 10}, {40, 11}, {99, 1}}));
  EXPECT_TRUE(RescueMap(0).Blocks().empty());
  EXPECT_TRUE(RescueMap(0).UnfinishedExtents().empty());
}

}  // namespace
