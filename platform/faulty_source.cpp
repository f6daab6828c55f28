/*
 * Fails any read overlapping a bad range with EIO and counts it, otherwise passes the read on.
 */
#include "platform/faulty_source.h"

#include <cerrno>

namespace platform {

ReadResult FaultySource::ReadAt(std::uint64_t offset, void* buffer, std::size_t count) {
  for (const ByteRange& range : bad_) {
    // Half-open overlap test: a range {100, 10} catches a read at 109, not one at 110.
    bool overlaps = offset < range.offset + range.length && range.offset < offset + count;
    if (overlaps) {
      ++failedReads_;
      return ReadResult{0, EIO};
    }
  }
  return inner_->ReadAt(offset, buffer, count);
}

}  // namespace platform
