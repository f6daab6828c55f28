// LZNT1 decompression of any bytes into an output of any size up to 64 KiB:
// the first two input bytes give the output size, the rest is the
// compressed stream. Nothing may be read or written outside either buffer.
#include <cstdint>
#include <vector>

#include "engine/scan/lznt1.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t outputSize = static_cast<std::size_t>(data[0]) | static_cast<std::size_t>(data[1]) << 8;
  std::vector<std::uint8_t> input(data + 2, data + size);
  std::vector<std::uint8_t> output(outputSize);
  const std::size_t produced = DecompressLznt1(input, output);
  if (produced > output.size()) __builtin_trap();
  return 0;
}
