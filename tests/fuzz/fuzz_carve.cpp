// The signature search over any raw source: every recogniser's pattern is
// selected, so input that starts like a known format reaches its recogniser
// and every walk over damaged data is exercised.
#include <cstdint>
#include <vector>

#include "engine/carving/carving_loop.h"
#include "engine/volume/engine_state.h"
#include "engine/volume/item_tree.h"
#include "engine/volume/sector_source.h"
#include "platform/memory_source.h"
#include "tests/fuzz/fuzz_signatures.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ResetEngine();
  std::vector<std::uint8_t> bytes(data, data + size);
  bytes.resize((size + 511) / 512 * 512);
  engine.volumeInfo.bytesPerSector = 512;
  engine.volumeInfo.totalSectors = bytes.size() / 512;
  engine.volumeInfo.fileSystemKind = FS_NONE;
  engine.hSource = std::make_unique<platform::MemorySource>(std::move(bytes));
  engine.itemRoot = CreateRootAndLost(NTFS_ROOT_ID);
  engine.signatureList = fuzz::SelectedList();
  engine.runFlag = 1;
  CarveSignatures();
  ResetEngine();
  return 0;
}
