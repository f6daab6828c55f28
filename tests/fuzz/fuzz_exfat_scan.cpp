// A whole exFAT volume over any bytes: the boot checksum is set right first
// (so mutations reach the tables and directories rather than dying at the
// checksum), then the volume is opened through the file-system table and
// scanned as the engine scans it, and every item found is read in part as a
// save reads it, described and judged. The tree must free cleanly.
#include <atomic>
#include <cstdint>
#include <vector>

#include "engine/exfat/exfat_boot.h"
#include "engine/filesystems/volume_opening.h"
#include "engine/scan/data_intact.h"
#include "engine/scan/item_copy.h"
#include "engine/scan/item_stream.h"
#include "engine/driver/scan_driver.h"
#include "engine/volume/byte_reader.h"
#include "engine/volume/item_tree.h"
#include "platform/memory_source.h"
#include "tests/fuzz/read_found_files.h"

namespace {

void SealBootRegion(std::vector<std::uint8_t>& image) {
  const std::optional<EXFATGEOMETRY> g = ExfatGeometryFromBootSector(image);
  if (!g) return;
  const std::size_t sector = g->BytesPerSector();
  if (image.size() < 12 * sector) return;
  const std::uint32_t checksum = ExfatBootChecksum(image, static_cast<std::uint32_t>(sector));
  for (std::size_t at = 11 * sector; at < 12 * sector; at += 4) WriteLe<std::uint32_t>(image, at, checksum);
}

void VisitFiles(const Volume& volume, const NODE* root) {
  IntactJudge judge(volume);
  fuzz::ReadFoundFiles(volume, root, [&judge](const NODE& node) {
    (void)DescribeItemRead(node);
    (void)judge.Judge(node);
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> image(data, data + size);
  SealBootRegion(image);
  const std::unique_ptr<Volume> volume =
      OpenVolumeAt(SourceView(std::make_shared<platform::MemorySource>(std::move(image))), 0);
  if (volume == nullptr) return 0;
  SilentHost host;
  const std::atomic<int> running{1};
  OPERATION operation(running, host);
  NODE* root = ScanVolumeTree(*volume, operation, SCAN_FILE_SYSTEM, {});
  VisitFiles(*volume, root);
  FreeTree(root);
  return 0;
}
