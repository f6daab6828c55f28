// Reading a scan-information file from any bytes: it is refused or read
// whole, never read past its end, and whatever was built is freed.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/scaninfo/scan_info_reader.h"
#include "engine/volume/item_tree.h"
#include "platform/memory_source.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  platform::MemorySource file(std::vector<std::uint8_t>(data, data + size));
  LOADEDSCAN scan;
  std::string failure;
  if (ReadScanInfo(file, scan, failure)) FreeTree(scan.root);
  return 0;
}
