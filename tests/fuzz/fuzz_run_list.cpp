// Decoding a run list from any bytes, from any start inside them: the first
// input byte picks the start, the rest is the buffer. The list must stay
// within the buffer, end, and free cleanly.
#include <cstdint>
#include <vector>

#include "engine/scan/run_list.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::vector<std::uint8_t> buffer(data + 1, data + size);
  const std::size_t start = buffer.empty() ? 0 : data[0] % buffer.size();
  RUN* runs = nullptr;
  DecodeRunList(buffer, start, &runs);
  FreeRunList(&runs);
  return 0;
}
