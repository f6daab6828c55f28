// Volume recognition over any first sectors of a source.
#include <cstdint>
#include <vector>

#include "engine/filesystems/volume_opening.h"
#include "engine/volume/boot_sector.h"
#include "engine/session/session.h"
#include "engine/session/source_open.h"
#include "platform/memory_source.h"
#include "engine/volume/volume.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const SourceView device(std::make_shared<platform::MemorySource>(std::vector<std::uint8_t>(data, data + size)));
  // The last input byte, taken mod 8, gives the alternate argument, so a last byte of 13 gives 5;
  // inputs shorter than 8 bytes always pass 0.
  const std::uint64_t alternate = size >= 8 ? data[size - 1] % 8 : 0;
  // The result is discarded: the target only needs recognition to return without crashing.
  OpenVolumeAt(device, 0, alternate);
  return 0;
}
