// Partition tables and the volume search over any bytes: bit 0 of the first
// input byte makes the source report 4096-byte sectors; the rest is the disk.
// The schemes, the EBR walk, both GPT copies, the overlap checks, the sweep
// and the decision between boot sectors and their backups meet damaged bytes;
// each must end without reading outside its buffers.
#include <atomic>
#include <cstdint>
#include <vector>

#include "engine/disk/partition_table.h"
#include "engine/disk/volume_search.h"
#include "platform/memory_source.h"

namespace {

constexpr std::size_t kMaxInput = 1 << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2 || size > kMaxInput) return 0;
  std::uint32_t sectorSize = (data[0] & 1) != 0 ? 4096 : 512;
  const SourceView source(
      std::make_shared<platform::MemorySource>(std::vector<std::uint8_t>(data + 1, data + size), sectorSize));
  std::optional<PARTITIONTABLE> table = ReadPartitionTable(source);
  if (table) TableVolumes(source, *table);
  const std::atomic<int> running{1};
  SilentHost host;
  OPERATION operation(running, host);
  SearchVolumes(source, table, operation);
  return 0;
}
