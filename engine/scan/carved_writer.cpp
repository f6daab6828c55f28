// Carved files lie in consecutive sectors from their first sector. The copy
// works in the source's own sector size and the item's full 64-bit size, so a
// file past 4 GiB or on a disk of 4096-byte sectors comes back whole.
#include "engine/scan/file_writers.h"
#include "engine/volume/engine_state.h"

namespace {

std::uint64_t CarvedFirstSector(const NODE& node) {
  if (node.locations != nullptr) return node.locations->firstSector;
  // The FAT volume's carving keeps the sector in the id when it made no location.
  std::uint8_t kind = engine.volumeInfo.fileSystemKind;
  return kind == FS_FAT16 || kind == FS_FAT32 ? node.id : 0;
}

}  // namespace

int WriteCarvedFile(const NODE& node, ItemOutput& out) {
  CopySectors(out, CarvedFirstSector(node), node.size);
  out.PadToSize();
  return 1;
}
