// One master-file-table record, damaged any way: the record check, the name,
// date and stream readers, the attribute-list reader (over the input itself
// as the table), run-list decoding and LZNT1 decompression of the same bytes.
#include <cstdint>
#include <vector>

#include "engine/scan/lznt1.h"
#include "engine/scan/ntfs_record.h"
#include "engine/scan/ntfs_scan.h"
#include "engine/scan/run_list.h"
#include "engine/volume/engine_state.h"
#include "engine/volume/item_tree.h"
#include "engine/volume/sector_source.h"
#include "platform/memory_source.h"

namespace {

void ReadRecord(std::vector<std::uint8_t> record) {
  if (!CheckFileRecord(record)) return;
  NODE* node = NewNode();
  try {
    if (ReadNameAndDates(record, *node) == 0) {
      ReadDataStreams(record, *node, 0);
    } else {
      ReadListedStreams(record, *node);
    }
  } catch (const ReadFailure&) {
  }
  FreeStreamChain(node);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ResetEngine();
  std::vector<std::uint8_t> bytes(data, data + size);
  engine.hSource = std::make_unique<platform::MemorySource>(bytes);
  engine.volumeInfo.bytesPerSector = 512;
  engine.volumeInfo.sectorsPerCluster = 2;
  engine.volumeInfo.sectorsPerFileRecord = 2;
  engine.mftRunList = new RUN{4, 0, nullptr};
  bytes.resize(1024);
  ReadRecord(bytes);

  RUN* runs = nullptr;
  DecodeRunList(std::vector<std::uint8_t>(data, data + size), 0, &runs);
  FreeRunList(&runs);
  std::vector<std::uint8_t> plain(16384);
  DecompressLznt1(std::vector<std::uint8_t>(data, data + size), plain);
  ResetEngine();
  return 0;
}
