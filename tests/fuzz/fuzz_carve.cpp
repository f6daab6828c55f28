// The signature search over any raw source: every recogniser's pattern is
// selected, so input that starts like a known format reaches its recogniser
// and every walk over damaged data is exercised.
#include <cstdint>
#include <vector>

#include "engine/carving/carving_loop.h"
#include "engine/session/session.h"
#include "engine/volume/item_tree.h"
#include "engine/session/source_open.h"
#include "platform/memory_source.h"
#include "tests/support/recording_host.h"
#include "tests/fuzz/fuzz_signatures.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ResetEngine();
  std::vector<std::uint8_t> bytes(data, data + size);
  bytes.resize((size + 511) / 512 * 512);
  EngineSession::UseWholeDisk(std::make_unique<platform::MemorySource>(std::move(bytes)));
  session.itemRoot = CreateRootAndLost(NTFS_ROOT_ID);
  session.signatureList = fuzz::SelectedList();
  session.runFlag = 1;
  CarveSessionSignatures();
  ResetEngine();
  return 0;
}
