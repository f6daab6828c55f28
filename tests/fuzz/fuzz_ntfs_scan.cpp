// A whole NTFS scan over a master file table made of the input: a fixed boot
// sector (512-byte sectors, 8 per cluster, 1024-byte records, the table at
// cluster 4) and the input as the table from there on, its first record also
// serving as the mirror. Every layout, list and record walk meets damaged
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

namespace {

constexpr std::size_t kTableOffset = 4 * 4096;
constexpr std::size_t kMirrorOffset = 2 * 4096;
constexpr std::size_t kMaxInput = 1 << 20;

std::vector<std::uint8_t> Volume(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> image(kTableOffset + size, 0);
  image[0] = 0xEB;
  image[1] = 0x52;
  image[2] = 0x90;
  WriteLe<std::uint16_t>(image, 0x0B, 512);
  image[0x0D] = 8;
  image[0x24] = 0x80;
  WriteLe<std::uint64_t>(image, 0x28, image.size() / 512);
  WriteLe<std::uint64_t>(image, 0x30, 4);
  WriteLe<std::uint64_t>(image, 0x38, 2);
  image[0x40] = 0xF6;
  image[0x44] = 0x01;
  std::copy(data, data + size, image.begin() + kTableOffset);
  std::copy(data, data + std::min<std::size_t>(size, 1024), image.begin() + kMirrorOffset);
  return image;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kMaxInput) return 0;
  ResetEngine();
  engine.hSource = std::make_unique<platform::MemorySource>(Volume(data, size));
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
