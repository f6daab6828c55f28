// The entries of one FAT directory over any bytes, cut into clusters of 512,
// 1024, 2048 or 4096 bytes (bits 0-1 of the first byte; bit 2 picks FAT16 or
// FAT32) and parsed one after the other as one directory's chain, as the
// scan hands them on. The tree built must free cleanly.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/scan/fat_directory.h"
#include "engine/session/session.h"
#include "engine/volume/item_tree.h"
#include "engine/session/source_open.h"

namespace {

// A volume of 8 Ki sectors: reserved sector, two FATs of 16 sectors, data.
VOLUMEGEOMETRY Geometry(bool fat16, std::uint8_t sectorsPerCluster) {
  VOLUMEGEOMETRY v;
  v.bytesPerSector = 512;
  v.sectorsPerCluster = sectorsPerCluster;
  v.totalSectors = 8192;
  v.fat1Sector = 1;
  v.dataSector = 33;
  v.fatKind = fat16 ? 1 : 2;
  v.fileSystemKind = fat16 ? FS_FAT16 : FS_FAT32;
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t sectorsPerCluster = static_cast<std::uint8_t>(1u << (data[0] & 3));
  const VOLUMEGEOMETRY geometry = Geometry((data[0] & 4) != 0, sectorsPerCluster);
  const std::size_t clusterBytes = 512u * sectorsPerCluster;
  NODE* root = CreateRootAndLost(geometry.fatKind);
  DIRECTORYPARSE parse(geometry);
  for (std::size_t at = 1; at < size; at += clusterBytes) {
    std::vector<std::uint8_t> cluster(clusterBytes, 0);
    std::copy(data + at, data + std::min(size, at + clusterBytes), cluster.begin());
    if (ParseDirectoryEntries(cluster, root, parse) == 1) break;
  }
  FreeTree(root);
  return 0;
}
