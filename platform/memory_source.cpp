#include "platform/memory_source.h"

#include <algorithm>
#include <cstring>

namespace platform {

ReadResult MemorySource::ReadAt(std::uint64_t offset, void* buffer, std::size_t count) {
  ReadResult result;
  if (offset >= bytes_.size()) return result;
  std::size_t available = bytes_.size() - static_cast<std::size_t>(offset);
  result.bytesRead = std::min(count, available);
  std::memcpy(buffer, bytes_.data() + offset, result.bytesRead);
  return result;
}

}  // namespace platform
