// A whole NTFS scan over a master file table made of the input (see
// ntfs_fuzz_volume.h), then the first bytes of the files it found read as a
// save reads them. Every layout, list and record walk, the stitching of
// pieces from freed extension records and the joining of pieces into one
// stream meet damaged bytes; the scan and the reads must end and keep the
// tree sound.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/scan/item_copy.h"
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
constexpr int kMaxFilesRead = 256;
constexpr std::uint64_t kBytesReadPerFile = 64 << 10;

void ReadSomeFiles(const Volume& volume, const NODE* root) {
  std::vector<const NODE*> pending{root};
  int read = 0;
  while (!pending.empty() && read < kMaxFilesRead) {
    const NODE* node = pending.back();
    pending.pop_back();
    for (const NODE* child = node->child; child != nullptr; child = child->next) pending.push_back(child);
    if (node->IsFolder()) continue;
    MemorySink sink;
    const ITEMCOPY copy = CopyItemData(volume, *node, sink, kBytesReadPerFile);
    if (copy.bytes != std::min(node->size, kBytesReadPerFile) || sink.Bytes().size() != copy.bytes) __builtin_trap();
    UnreadBytesOf(volume, *node);
    ++read;
  }
}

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
    ReadSomeFiles(*session.volume, session.itemRoot);
  }
  ResetEngine();
  return 0;
}
