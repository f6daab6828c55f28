// Volume recognition over any first sectors of a source.
#include <cstdint>
#include <vector>

#include "engine/volume/boot_sector.h"
#include "engine/volume/engine_state.h"
#include "engine/volume/sector_source.h"
#include "platform/memory_source.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ResetEngine();
  engine.hSource = std::make_unique<platform::MemorySource>(std::vector<std::uint8_t>(data, data + size));
  if (size >= 8) engine.volumeInfo.alternateBootSector = data[size - 1] % 8;
  RecogniseVolume();
  ResetEngine();
  return 0;
}
