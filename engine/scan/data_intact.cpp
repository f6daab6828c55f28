/*
 * Judges whether a deleted file's data is untouched by passing the item to its volume's file
 * system, which reads allocation records through KeptSectors. Reads are kept in a map keyed by
 * first sector, and the whole map is dropped once 16 MiB would be passed.
 */
#include "engine/scan/data_intact.h"

#include <new>


namespace {

// What is kept between calls is bounded; past the bound it starts afresh.
constexpr std::size_t kCacheLimitBytes = 16u << 20;

}  // namespace

ByteSpan IntactJudge::KeptSectors(std::uint64_t first, std::uint32_t count) {
  const std::size_t size = std::size_t{count} * volume_.SectorBytes();
  const auto found = sectors_.find(first);
  // A hit also needs the same size. A different count rereads the sectors and replaces the entry.
  if (found != sectors_.end() && found->second.size() == size) return found->second;
  if (keptBytes_ + size > kCacheLimitBytes) {
    sectors_.clear();
    keptBytes_ = 0;
  }
  std::vector<std::uint8_t> bytes(size);
  // A failed read is thrown; Judge catches it and sets readFailed_.
  if (!volume_.ReadSectors(bytes, first).Clean()) throw Unreadable();
  keptBytes_ += size;
  return sectors_.insert_or_assign(first, std::move(bytes)).first->second;
}

DataIntactness IntactJudge::Judge(const NODE& node) {
  if (node.IsFolder() || node.IsLive() || node.carvedOrigin != ORIGIN_FILE_SYSTEM || node.size == 0) {
    return DATA_NOT_JUDGED;
  }
  const FileSystem* fileSystem = volume_.Driver();
  if (fileSystem == nullptr || !volume_.Device().IsOpen() || volume_.Geometry().bytesPerSector == 0 || readFailed_) {
    return DATA_NOT_JUDGED;
  }
  try {
    return fileSystem->JudgeIntact(*this, node);
  } catch (const Unreadable&) {
    readFailed_ = true;
  } catch (const std::bad_alloc&) {
  }
  return DATA_NOT_JUDGED;
}
