// The FAT scan over any FAT and directory bytes. The input fills a tiny
// volume of fixed geometry (one reserved sector, FATs of one sector):
//   byte 0        bit 0: 0 FAT32, 1 FAT16 (FAT12 with bit 3 set too);
//                 bits 1-2: 1, 2, 4 or 8 sectors per cluster
//   bytes 1-512   the FAT (copied to both FATs)
//   the rest      FAT32: the data area from cluster 2 (the root) on;
//                 FAT12/16: 1 KiB of the fixed root directory, then cluster 2 on.
// Every file found is then read in part as a save reads it, so the chain
// walk and the free-cluster plan of deleted files meet the damaged FAT too.
#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "engine/driver/scan_driver.h"
#include "engine/volume/boot_sector.h"
#include "engine/volume/byte_reader.h"
#include "engine/session/session.h"
#include "engine/session/session_operations.h"
#include "engine/session/source_open.h"
#include "platform/memory_source.h"
#include "tests/fuzz/read_found_files.h"
#include "tests/support/recording_host.h"

namespace {

constexpr std::size_t kSector = 512;
constexpr std::size_t kFat16RootBytes = 512 * 32;
constexpr std::size_t kFat16RootPart = 1024;

// fat16 with fat12: a volume of 4000 sectors, too few clusters for FAT16.
std::vector<std::uint8_t> BootSector(bool fat16, bool fat12, std::uint8_t sectorsPerCluster) {
  std::vector<std::uint8_t> s(kSector, 0);
  s[0] = 0xEB;
  s[1] = 0x58;
  s[2] = 0x90;
  WriteLe<std::uint16_t>(s, 0x0B, kSector);
  s[0x0D] = sectorsPerCluster;
  WriteLe<std::uint16_t>(s, 0x0E, 1);
  s[0x10] = 2;
  if (fat16) {
    WriteLe<std::uint16_t>(s, 0x11, 512);
    WriteLe<std::uint16_t>(s, 0x16, 1);
    if (fat12) {
      WriteLe<std::uint16_t>(s, 0x13, 4000);
    } else {
      WriteLe<std::uint32_t>(s, 0x20, 0x10000);
    }
    WriteLe<std::uint32_t>(s, 0x39, 0x12345678);
  } else {
    WriteLe<std::uint32_t>(s, 0x20, 4096);
    WriteLe<std::uint32_t>(s, 0x24, 1);
    WriteLe<std::uint32_t>(s, 0x2C, 2);
    WriteLe<std::uint16_t>(s, 0x30, 1);
    WriteLe<std::uint16_t>(s, 0x32, 6);
  }
  s[510] = 0x55;
  s[511] = 0xAA;
  return s;
}

std::vector<std::uint8_t> Image(const std::uint8_t* data, std::size_t size) {
  const bool fat16 = (data[0] & 1) != 0;
  const bool fat12 = fat16 && (data[0] & 8) != 0;
  const std::uint8_t sectorsPerCluster = static_cast<std::uint8_t>(1u << ((data[0] >> 1) & 3));
  std::vector<std::uint8_t> image = BootSector(fat16, fat12, sectorsPerCluster);
  std::vector<std::uint8_t> fat(kSector, 0);
  std::copy(data + 1, data + std::min(size, kSector + 1), fat.begin());
  image.insert(image.end(), fat.begin(), fat.end());
  image.insert(image.end(), fat.begin(), fat.end());
  const std::uint8_t* rest = data + std::min(size, kSector + 1);
  const std::uint8_t* end = data + size;
  if (fat16) {
    const std::uint8_t* rootEnd = rest + std::min<std::size_t>(static_cast<std::size_t>(end - rest), kFat16RootPart);
    std::vector<std::uint8_t> root(kFat16RootBytes, 0);
    std::copy(rest, rootEnd, root.begin());
    image.insert(image.end(), root.begin(), root.end());
    rest = rootEnd;
  }
  image.insert(image.end(), rest, end);
  return image;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  ResetEngine();
  EngineSession::UseDevice(std::make_unique<platform::MemorySource>(Image(data, size)));
  if (EngineSession::Recognise()) {
    session.runFlag = 1;
    if (ScanVolume(SCAN_FILE_SYSTEM) == 1 && session.itemRoot != nullptr && session.volume != nullptr) {
      fuzz::ReadFoundFiles(*session.volume, session.itemRoot, [](const NODE&) {});
    }
  }
  ResetEngine();
  return 0;
}
