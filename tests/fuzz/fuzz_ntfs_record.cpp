// One master-file-table record, damaged any way: the record check, the name,
// date and stream readers, the attribute-list reader (over the input itself
// as the table), run-list decoding and LZNT1 decompression of the same bytes.
#include <cstdint>
#include <vector>

#include "engine/filesystems/file_system_table.h"
#include "engine/scan/lznt1.h"
#include "engine/scan/ntfs_record.h"
#include "engine/scan/ntfs_scan.h"
#include "engine/scan/run_list.h"
#include "engine/session/session.h"
#include "engine/volume/item_tree.h"
#include "engine/session/source_open.h"
#include "platform/memory_source.h"
#include "engine/scan/ntfs_file_system.h"

namespace {

void ReadRecord(const Volume& volume, std::vector<std::uint8_t> record) {
  if (!CheckFileRecord(record)) return;
  NODE* node = NewNode();
  READREPORT unread;
  if (ReadNameAndDates(record, *node) == 0) {
    ReadDataStreams(record, *node, 0);
  } else {
    ReadListedStreams(volume, record, *node, unread);
  }
  FreeStreamChain(node);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> bytes(data, data + size);
  VOLUMEGEOMETRY geometry;
  geometry.fileSystemKind = FS_NTFS;
  geometry.bytesPerSector = 512;
  geometry.sectorsPerCluster = 2;
  geometry.sectorsPerFileRecord = 2;
  // The input itself is the table, from sector 0: listed records are read from it.
  Volume volume(SourceView(std::make_shared<platform::MemorySource>(bytes)), geometry, FindFileSystem(FS_NTFS));
  auto table = std::make_unique<NTFSSTATE>();
  table->mftRunList = new RUN{4, 0, nullptr};
  volume.SetState(std::move(table));
  bytes.resize(1024);
  ReadRecord(volume, bytes);

  RUN* runs = nullptr;
  DecodeRunList(std::vector<std::uint8_t>(data, data + size), 0, &runs);
  FreeRunList(&runs);
  std::vector<std::uint8_t> plain(16384);
  DecompressLznt1(std::vector<std::uint8_t>(data, data + size), plain);
  return 0;
}
