// The boot region check over any bytes: the main region at the input's
// start and the backups after it, as ReadExfatBootRegion reads them, and the
// geometry of whatever passes used as the scan uses it.
#include <cstdint>
#include <vector>

#include "engine/exfat/exfat_boot.h"
#include "platform/memory_source.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const ByteSpan bytes(data, size);
  (void)ExfatGeometryFromBootSector(bytes);
  (void)CheckExfatBootRegion(bytes);
  const SourceView device(std::make_shared<platform::MemorySource>(std::vector<std::uint8_t>(data, data + size)));
  const EXFATBOOTREAD read = ReadExfatBootRegion(device, 0);
  if (read.geometry) {
    const EXFATGEOMETRY& g = *read.geometry;
    if (!g.IsHeapCluster(g.rootCluster) || g.ClusterOffset(g.rootCluster) < g.ActiveFatOffset()) __builtin_trap();
    (void)g.ClusterOffset(static_cast<std::uint32_t>(g.ClusterLimit() - 1));
  }
  return 0;
}
