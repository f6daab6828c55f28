/*
 * Splits a directory's clusters into entry sets as they are fed. Feed appends each cluster to a
 * window behind the entries the last cluster left unfinished. Parse hands every accepted set to
 * the sink with its Stream Extension's volume offset. It carries a set cut off at the window's
 * end, keeping each carried entry's own offset, since the next cluster need not follow on disk.
 * Finish judges what is left once no clusters remain, and the names seen let RepeatsName spot
 * another directory's cluster.
 */
#include "engine/exfat/exfat_directory.h"

#include <algorithm>

#include "engine/exfat/exfat_layout.h"

namespace {

bool IsKnownType(std::uint8_t type) {
  // The in-use bit is masked off so deleted entries pass like live ones.
  switch (type & ~EXFAT_IN_USE) {
    case EXFAT_ALLOCATION_BITMAP & ~EXFAT_IN_USE:
    case EXFAT_UPCASE_TABLE & ~EXFAT_IN_USE:
    case EXFAT_VOLUME_LABEL & ~EXFAT_IN_USE:
    case EXFAT_DELETED_FILE:
    case 0x20:  // volume GUID
    case 0x21:  // padding of transactional writers
    case EXFAT_DELETED_STREAM_EXTENSION:
    case EXFAT_DELETED_FILE_NAME:
    case 0x60:  // vendor extension
    case 0x61:  // vendor allocation
      return true;
    default:
      return false;
  }
}

}  // namespace

bool LooksLikeExfatEntries(ByteSpan cluster) {
  // A cluster opening with the end marker proves nothing and is refused.
  if (cluster.size() < EXFAT_ENTRY_BYTES || cluster[0] == EXFAT_END_OF_DIRECTORY) return false;
  for (std::size_t at = 0; at + EXFAT_ENTRY_BYTES <= cluster.size(); at += EXFAT_ENTRY_BYTES) {
    if (cluster[at] == EXFAT_END_OF_DIRECTORY) break;
    if (!IsKnownType(cluster[at])) return false;
  }
  return true;
}

std::uint64_t EXFATDIRECTORYPARSE::EntryOffset(std::size_t index) const {
  // Carried entries keep the offsets of the cluster they came from, and the rest follow
  // clusterOffset_: with 2 carried, index 5 lies at clusterOffset_ + 3 × 32.
  if (index < carryOffsets_.size()) return carryOffsets_[index];
  return clusterOffset_ + (index - carryOffsets_.size()) * EXFAT_ENTRY_BYTES;
}

void EXFATDIRECTORYPARSE::Parse(bool lastSpan) {
  // A trailing partial entry is left out of the parse.
  const ByteSpan entries(window_.data(), window_.size() - window_.size() % EXFAT_ENTRY_BYTES);
  const std::size_t count = entries.size() / EXFAT_ENTRY_BYTES;
  std::size_t index = 0;
  while (index < count) {
    const EXFATENTRYPARSE step = ParseExfatEntrySet(entries, index, upcase_, lastSpan);
    if (step.outcome == ExfatParseOutcome::EndOfDirectory) {
      ended_ = true;
      break;
    }
    if (step.outcome == ExfatParseOutcome::Incomplete) break;
    if (step.outcome == ExfatParseOutcome::Set) {
      names_.insert(step.set.name);
      sink_(step.set, EntryOffset(step.set.streamEntry));
    }
    index += step.entries;  // >= 1 for every other outcome
  }
  if (ended_ || lastSpan) {
    window_.clear();
    carryOffsets_.clear();
    return;
  }
  // What is left (a set the span cut off) waits for the next cluster.
  std::vector<std::uint64_t> offsets;
  // Offsets are taken before carryOffsets_ is replaced, since EntryOffset reads it.
  for (std::size_t i = index; i < count; ++i) offsets.push_back(EntryOffset(i));
  window_.erase(window_.begin(), window_.begin() + static_cast<std::ptrdiff_t>(index * EXFAT_ENTRY_BYTES));
  // Drops any trailing bytes short of a whole entry, so the window holds exactly the carried
  // entries.
  window_.resize(offsets.size() * EXFAT_ENTRY_BYTES);
  carryOffsets_ = std::move(offsets);
}

bool EXFATDIRECTORYPARSE::Feed(ByteSpan cluster, std::uint64_t volumeOffset) {
  if (ended_) return false;
  // Set before the entries are appended, so EntryOffset places the new cluster's entries.
  clusterOffset_ = volumeOffset;
  window_.insert(window_.end(), cluster.begin(), cluster.end());
  Parse(false);
  return !ended_;
}

void EXFATDIRECTORYPARSE::Finish() {
  if (!ended_ && !window_.empty()) Parse(true);
  window_.clear();
  carryOffsets_.clear();
}

bool EXFATDIRECTORYPARSE::RepeatsName(ByteSpan cluster) const {
  const std::size_t count = cluster.size() / EXFAT_ENTRY_BYTES;
  for (std::size_t index = 0; index < count;) {
    // The cluster is parsed alone as a last span, so a set it cuts off is judged on what it holds
    // instead of waiting.
    const EXFATENTRYPARSE step = ParseExfatEntrySet(cluster.first(count * EXFAT_ENTRY_BYTES), index, upcase_, true);
    if (step.outcome == ExfatParseOutcome::EndOfDirectory) break;
    if (step.outcome == ExfatParseOutcome::Set && names_.count(step.set.name) != 0) return true;
    // Guarantees progress when a step takes no entries.
    index += std::max<std::size_t>(step.entries, 1);
  }
  return false;
}
