/*
 * Serves reads from an in-memory vector, zero-filling the stretch between the vector's end and the
 * declared size.
 */
#include "platform/memory_source.h"

#include <algorithm>
#include <cstring>

namespace platform {

ReadResult MemorySource::ReadAt(std::uint64_t offset, void* buffer, std::size_t count) {
  ReadResult result;
  if (offset >= size_) return result;
  // Example: 1000 held bytes, size 4096, a read of 200 at 900 gives 200 bytes, 100 copied and 100
  // zeros.
  result.bytesRead = static_cast<std::size_t>(std::min<std::uint64_t>(count, size_ - offset));
  const std::size_t held = offset < bytes_.size() ? std::min(result.bytesRead, bytes_.size() - static_cast<std::size_t>(offset)) : 0;
  if (held > 0) std::memcpy(buffer, bytes_.data() + offset, held);
  std::memset(static_cast<std::uint8_t*>(buffer) + held, 0, result.bytesRead - held);
  return result;
}

}  // namespace platform
