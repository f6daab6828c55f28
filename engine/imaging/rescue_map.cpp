/*
 * Keeps the map as contiguous blocks in an ordered map keyed by start offset, each block holding
 * its end and status, with a running byte total per status. Blocks are split and joined only in
 * Mark: it splits at both ends of the extent, puts one block in place of those between, adjusts
 * the totals and joins equal neighbours, so neighbouring blocks differ in status.
 */
#include "engine/imaging/rescue_map.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr BlockStatus kStatuses[] = {BlockStatus::NonTried, BlockStatus::NonTrimmed, BlockStatus::NonScraped,
                                     BlockStatus::Bad, BlockStatus::Finished};

// The position of status in kStatuses, which is also its slot in bytes_.
std::size_t StatusIndex(BlockStatus status) {
  return static_cast<std::size_t>(std::find(std::begin(kStatuses), std::end(kStatuses), status) -
                                  std::begin(kStatuses));
}

}  // namespace

std::optional<BlockStatus> BlockStatusFromChar(char c) {
  for (BlockStatus status : kStatuses) {
    if (static_cast<char>(status) == c) return status;
  }
  return std::nullopt;
}

std::optional<RescuePhase> RescuePhaseFromChar(char c) {
  for (RescuePhase phase : {RescuePhase::Copying, RescuePhase::Trimming, RescuePhase::Scraping, RescuePhase::Retrying,
                            RescuePhase::Finished}) {
    if (static_cast<char>(phase) == c) return phase;
  }
  return std::nullopt;
}

bool IsFailed(BlockStatus status) {
  return status == BlockStatus::NonTrimmed || status == BlockStatus::NonScraped || status == BlockStatus::Bad;
}

std::uint64_t FingerprintHash(const std::uint8_t* bytes, std::size_t count) {
  // FNV-1a: what it guards against is a different disk, not an adversary.
  std::uint64_t hash = 0xCBF29CE484222325ULL;
  for (std::size_t i = 0; i < count; ++i) hash = (hash ^ bytes[i]) * 0x100000001B3ULL;
  return hash;
}

RescueMap::RescueMap(std::uint64_t size) : size_(size) {
  // An empty map holds no block. Every lookup checks size_ before calling upper_bound, because
  // there would be no block before the one it finds.
  if (size_ == 0) return;
  blocks_.emplace(0, Block{size_, BlockStatus::NonTried});
  Count(BlockStatus::NonTried, size_, true);
}

void RescueMap::Count(BlockStatus status, std::uint64_t bytes, bool add) {
  std::uint64_t& total = bytes_[StatusIndex(status)];
  total = add ? total + bytes : total - bytes;
}

// Makes position the start of a block, unless it is the end of the map.
void RescueMap::SplitAt(std::uint64_t position) {
  if (position >= size_) return;
  // The block holding position is the last one that starts at or before it. For example, with
  // blocks at 0 and 500, position 700 splits the second block into [500, 700) and [700, end), both
  // of the same status.
  auto holder = std::prev(blocks_.upper_bound(position));
  if (holder->first == position) return;
  Block tail = holder->second;
  holder->second.end = position;
  blocks_.emplace(position, tail);
}

// Joins the block starting at position with the one before it when both
// have the same status.
void RescueMap::JoinAround(std::uint64_t position) {
  auto block = blocks_.find(position);
  if (block == blocks_.end() || block == blocks_.begin()) return;
  auto before = std::prev(block);
  if (before->second.status != block->second.status) return;
  before->second.end = block->second.end;
  blocks_.erase(block);
}

void RescueMap::Mark(BYTEEXTENT extent, BlockStatus status) {
  // The extent is clipped to the map. For example, with size 1000, all non-tried, marking {100,
  // 50} finished splits at 100 and 150, moves 50 bytes from the non-tried total to the finished
  // total and leaves three blocks.
  std::uint64_t start = std::min(extent.offset, size_);
  std::uint64_t end = std::min(extent.End(), size_);
  if (start >= end) return;
  SplitAt(start);
  SplitAt(end);
  auto first = blocks_.find(start);
  auto last = blocks_.lower_bound(end);
  for (auto block = first; block != last; ++block) Count(block->second.status, block->second.end - block->first, false);
  blocks_.erase(first, last);
  blocks_.emplace(start, Block{end, status});
  Count(status, end - start, true);
  JoinAround(end);
  JoinAround(start);
}

BlockStatus RescueMap::StatusAt(std::uint64_t position) const {
  if (position >= size_) return BlockStatus::Finished;
  return std::prev(blocks_.upper_bound(position))->second.status;
}

std::optional<BYTEEXTENT> RescueMap::NextWith(BlockStatus status, std::uint64_t from) const {
  if (from >= size_) return std::nullopt;
  // The found block is clipped to begin at from. Since neighbours differ in status, the extent
  // runs to the end of that status's run.
  for (auto block = std::prev(blocks_.upper_bound(from)); block != blocks_.end(); ++block) {
    if (block->second.status != status) continue;
    std::uint64_t start = std::max(block->first, from);
    return BYTEEXTENT{start, block->second.end - start};
  }
  return std::nullopt;
}

std::optional<BYTEEXTENT> RescueMap::PreviousWith(BlockStatus status, std::uint64_t before) const {
  before = std::min(before, size_);
  if (before == 0) return std::nullopt;
  // Stepping back from upper_bound(before - 1) visits the block holding before - 1 first. For
  // example, with Bad [0,100) and Finished [100,200), PreviousWith(Bad, 50) gives {0, 50}.
  auto block = blocks_.upper_bound(before - 1);
  while (block != blocks_.begin()) {
    --block;
    if (block->second.status != status) continue;
    std::uint64_t end = std::min(block->second.end, before);
    return BYTEEXTENT{block->first, end - block->first};
  }
  return std::nullopt;
}

std::vector<MAPBLOCK> RescueMap::Blocks() const {
  std::vector<MAPBLOCK> list;
  list.reserve(blocks_.size());
  for (const auto& [offset, block] : blocks_) list.push_back({{offset, block.end - offset}, block.status});
  return list;
}

std::uint64_t RescueMap::BytesWith(BlockStatus status) const { return bytes_[StatusIndex(status)]; }

std::uint64_t RescueMap::FailedAreas() const {
  std::uint64_t areas = 0;
  bool inArea = false;
  for (const auto& entry : blocks_) {
    // Neighbouring blocks with different failed statuses form one area: NonTrimmed, Bad, Finished,
    // Bad counts 2.
    bool failed = IsFailed(entry.second.status);
    if (failed && !inArea) ++areas;
    inArea = failed;
  }
  return areas;
}

std::vector<BYTEEXTENT> RescueMap::UnfinishedExtents() const {
  std::vector<BYTEEXTENT> list;
  for (const auto& [offset, block] : blocks_) {
    if (block.status == BlockStatus::Finished) continue;
    // Neighbouring unfinished blocks of different statuses merge into one extent.
    if (!list.empty() && list.back().End() == offset) {
      list.back().length = block.end - list.back().offset;
    } else {
      list.push_back({offset, block.end - offset});
    }
  }
  return list;
}
