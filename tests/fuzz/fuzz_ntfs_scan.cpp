// A whole NTFS scan over a master file table made of the input (see
// ntfs_fuzz_volume.h). Every layout, list and record walk meets damaged
// bytes; the scan must end and keep the tree sound.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/scan/ntfs_scan.h"
#include "engine/volume/boot_sector.h"
#include "engine/volume/byte_reader.h"
#include "engine/session/session.h"
#include "engine/volume/id_index.h"
#include "engine/volume/item_tree.h"
#include "engine/session/source_open.h"
#include "platform/memory_source.h"
#include "tests/fuzz/ntfs_fuzz_volume.h"
#include "tests/support/recording_host.h"

namespace {

constexpr std::size_t kMaxInput = 1 << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kMaxInput) return 0;
  ResetEngine();
  EngineSession::UseDevice(std::make_unique<platform::MemorySource>(fuzz::NtfsVolumeAroundTable(data, size)));
  if (EngineSession::Recognise() && session.volume->Geometry().fileSystemKind == FS_NTFS) {
    session.runFlag = 1;
    session.itemRoot = CreateRootAndLost(NTFS_ROOT_ID);
    OPERATION operation = SessionOperation();
    SCANJOB job(*session.volume, operation, session.itemRoot);
    StartIndex(job.index, session.itemRoot);
    ScanNtfs(job);
    AttachOrphans(job.index);
    PruneTree(session.itemRoot);
  }
  ResetEngine();
  return 0;
}
