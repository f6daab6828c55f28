// A whole NTFS scan over a master file table made of the input (see
// ntfs_fuzz_volume.h). Every layout, list and record walk meets damaged
// bytes; the scan must end and keep the tree sound.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/scan/ntfs_scan.h"
#include "engine/volume/boot_sector.h"
#include "engine/volume/byte_reader.h"
#include "engine/volume/engine_state.h"
#include "engine/volume/id_index.h"
#include "engine/volume/item_tree.h"
#include "engine/volume/sector_source.h"
#include "platform/memory_source.h"
#include "tests/fuzz/ntfs_fuzz_volume.h"

namespace {

constexpr std::size_t kMaxInput = 1 << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kMaxInput) return 0;
  ResetEngine();
  engine.hSource = std::make_unique<platform::MemorySource>(fuzz::NtfsVolumeAroundTable(data, size));
  if (RecogniseVolume() && LoadMftLayout()) {
    engine.runFlag = 1;
    engine.itemRoot = CreateRootAndLost(NTFS_ROOT_ID);
    CreateIndex(engine.itemRoot);
    ScanNtfs();
    AttachOrphans();
    FreeIndex();
    PruneTree(engine.itemRoot);
  }
  ResetEngine();
  return 0;
}
