#include "engine/scan/run_list.h"

#include <cstdint>
#include <limits>

namespace {

RUN** TailLink(RUN** head) {
  RUN** link = head;
  while (*link != nullptr) link = &(*link)->next;
  return link;
}

// The little-endian number in bytes[offset, offset + count); count <= 8.
std::uint64_t ReadVarLe(ByteSpan bytes, std::size_t offset, std::size_t count) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < count; ++i) value |= std::uint64_t{bytes[offset + i]} << (8 * i);
  return value;
}

// Sign-extends a count-byte two's-complement number.
std::int64_t SignExtend(std::uint64_t value, std::size_t count) {
  if (count < 8 && (value >> (8 * count - 1)) & 1) value |= ~std::uint64_t{0} << (8 * count);
  return static_cast<std::int64_t>(value);
}

}  // namespace

int DecodeRunList(ByteSpan buffer, std::size_t offset, RUN** head) {
  RUN** tail = TailLink(head);
  std::uint64_t currentLcn = 0;  // unsigned, so a hostile sum wraps instead of overflowing
  while (offset < buffer.size() && buffer[offset] != 0) {
    const std::size_t lengthBytes = buffer[offset] & 0x0F;
    const std::size_t offsetBytes = buffer[offset] >> 4;
    // Fields longer than 8 bytes, or running past the buffer, mean the list is damaged.
    if (lengthBytes > 8 || offsetBytes > 8 || !Fits(buffer, offset + 1, lengthBytes + offsetBytes)) break;
    const std::uint64_t clusterCount = ReadVarLe(buffer, offset + 1, lengthBytes);
    // No volume holds a run of 2^32 clusters or more; such a length is damage.
    if (clusterCount > std::numeric_limits<std::uint32_t>::max()) break;
    auto* run = new RUN();
    run->clusterCount = static_cast<std::uint32_t>(clusterCount);
    if (offsetBytes != 0) {
      std::int64_t delta = SignExtend(ReadVarLe(buffer, offset + 1 + lengthBytes, offsetBytes), offsetBytes);
      currentLcn += static_cast<std::uint64_t>(delta);
      run->lcn = static_cast<std::int64_t>(currentLcn);
    }
    *tail = run;
    tail = &run->next;
    offset += 1 + lengthBytes + offsetBytes;
  }
  return 1;
}
