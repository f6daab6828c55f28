// A whole exFAT volume over any bytes: the boot checksum is set right first
// (so mutations reach the tables and directories rather than dying at the
// checksum), then the volume is opened and scanned, and every item found is
// planned, read in part and judged. The tree must free cleanly.
#include <cstdint>
#include <vector>

#include "engine/exfat/exfat_data.h"
#include "engine/exfat/exfat_scan.h"
#include "engine/volume/byte_reader.h"
#include "engine/volume/item_tree.h"
#include "platform/memory_source.h"

namespace {

void SealBootRegion(std::vector<std::uint8_t>& image) {
  const std::optional<EXFATGEOMETRY> g = ExfatGeometryFromBootSector(image);
  if (!g) return;
  const std::size_t sector = g->BytesPerSector();
  if (image.size() < 12 * sector) return;
  const std::uint32_t checksum = ExfatBootChecksum(image, static_cast<std::uint32_t>(sector));
  for (std::size_t at = 11 * sector; at < 12 * sector; at += 4) WriteLe<std::uint32_t>(image, at, checksum);
}

void VisitFiles(EXFATVOLUME& volume, const NODE* root) {
  std::vector<const NODE*> pending{root};
  std::vector<std::uint8_t> buffer(4096);
  while (!pending.empty()) {
    const NODE* node = pending.back();
    pending.pop_back();
    for (const NODE* c = node->child; c != nullptr; c = c->next) pending.push_back(c);
    if (node->IsFolder()) continue;
    const EXFATFILEDATA data = ExfatFileDataOf(volume, *node);
    const EXFATDATAPLAN plan = PlanExfatData(volume, data);
    if (plan.storedBytes > plan.size) __builtin_trap();
    (void)ReadExfatData(volume, plan, 0, buffer);
    (void)ReadExfatData(volume, plan, plan.size > 100 ? plan.size - 100 : 0, buffer);
    (void)JudgeExfatData(volume, data);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> image(data, data + size);
  SealBootRegion(image);
  platform::MemorySource source(std::move(image));
  const std::unique_ptr<EXFATVOLUME> volume = OpenExfatVolume(source, 0);
  if (volume == nullptr) return 0;
  const EXFATSCANRESULT scan = ScanExfatVolume(*volume, nullptr);
  VisitFiles(*volume, scan.root);
  FreeTree(scan.root);
  return 0;
}
