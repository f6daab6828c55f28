// Judging whether deleted files' data is intact: the image is scanned as the
// deleted-files scan does, then every file found is judged, so the FAT
// look-ups, the $Bitmap record, its run list and the records the judge reads
// again all meet damaged bytes. Every judgement must end. Bit 0 of the first
// input byte says what the rest is: a whole image, or a master file table to
// build an NTFS volume around.
#include <cstdint>
#include <vector>

#include "engine/scan/data_intact.h"
#include "engine/driver/scan_driver.h"
#include "engine/volume/boot_sector.h"
#include "engine/session/session.h"
#include "engine/session/session_operations.h"
#include "engine/session/source_open.h"
#include "platform/memory_source.h"
#include "tests/fuzz/ntfs_fuzz_volume.h"
#include "tests/support/recording_host.h"

namespace {

constexpr std::size_t kMaxInput = 1 << 20;
constexpr int kMaxJudged = 4096;

void JudgeEveryFile(const NODE* root) {
  std::vector<const NODE*> pending{root};
  int judged = 0;
  while (!pending.empty() && judged < kMaxJudged) {
    const NODE* node = pending.back();
    pending.pop_back();
    for (const NODE* child = node->child; child != nullptr; child = child->next) pending.push_back(child);
    JudgeDataIntact(*node);
    ++judged;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2 || size > kMaxInput) return 0;
  ResetEngine();
  ForgetDataIntactCache();
  std::vector<std::uint8_t> image = (data[0] & 1) != 0 ? fuzz::NtfsVolumeAroundTable(data + 1, size - 1)
                                                       : std::vector<std::uint8_t>(data + 1, data + size);
  image.resize((image.size() + 511) / 512 * 512);
  EngineSession::UseDevice(std::make_unique<platform::MemorySource>(image));
  if (EngineSession::Recognise()) {
    session.runFlag = 1;
    if (ScanVolume(SCAN_FILE_SYSTEM) == 1 && session.itemRoot != nullptr) JudgeEveryFile(session.itemRoot);
  }
  ForgetDataIntactCache();
  ResetEngine();
  return 0;
}
