// Where the master file table lies: the run list of its data attribute,
// taken from record 0 (or its mirror), following the attribute list when the
// table is so fragmented that record 0 needed one.
#include <new>
#include <vector>

#include "engine/scan/attribute_list.h"
#include "engine/scan/attribute_walk.h"
#include "engine/scan/ntfs_record.h"
#include "engine/scan/ntfs_scan.h"
#include "engine/scan/run_list.h"
#include "engine/volume/engine_state.h"
#include "engine/volume/sector_source.h"

namespace {

// Record offsets of attributes are 16-bit, so larger records cannot be real.
constexpr std::size_t kMaxRecordBytes = 1u << 16;

std::uint64_t TableSector(std::uint64_t cluster) {
  const VOLUMEINFO& v = engine.volumeInfo;
  return v.volumeStartSector + cluster * v.sectorsPerCluster;
}

bool ReadCheckedRecord(std::vector<std::uint8_t>& record, std::uint64_t sector) {
  ReadSectors(record.data(), static_cast<std::uint32_t>(record.size()), sector);
  return CheckFileRecord(record) == 1;
}

// Appends the runs of a non-resident data attribute to mftRunList.
void AppendRuns(const ATTRIBUTEVIEW& data) {
  if (std::optional<std::size_t> runs = RunListOffset(data)) DecodeRunList(data.bytes, *runs, &engine.mftRunList);
}

// The data attribute with this id in a listed record.
std::optional<ATTRIBUTEVIEW> FindListedData(ByteSpan record, std::uint16_t attributeId) {
  AttributeWalk walk(record);
  while (std::optional<ATTRIBUTEVIEW> attribute = walk.Next()) {
    if (attribute->type == ATTR_DATA && AttributeId(*attribute) == attributeId) return attribute;
  }
  return std::nullopt;
}

// The table's data is spread over the records an attribute list names; they
// are read as if the table were contiguous from its first cluster.
void LoadListedLayout(const ATTRIBUTEVIEW& list, std::vector<std::uint8_t>& record) {
  const VOLUMEINFO& v = engine.volumeInfo;
  engine.mftRecordCount = 0;
  for (const LISTENTRY& entry : ReadListedEntries(list)) {
    if (entry.type != ATTR_DATA) continue;
    const std::uint64_t sector = TableSector(v.mftCluster) + std::uint64_t{entry.recordNumber} * FileRecordSectors();
    if (!ReadCheckedRecord(record, sector)) continue;
    std::optional<ATTRIBUTEVIEW> data = FindListedData(record, entry.attributeId);
    if (!data || !IsNonResident(*data) || LastVcn(*data) < StartingVcn(*data)) continue;
    const std::uint32_t added = RecordsInClusters(LastVcn(*data) - StartingVcn(*data) + 1);
    engine.mftRecordCount = added > ~engine.mftRecordCount ? ~std::uint32_t{0} : engine.mftRecordCount + added;
    AppendRuns(*data);
  }
}

// Record 0 holds the table's data attribute itself.
void LoadDirectLayout(ByteSpan record, std::size_t fromOffset) {
  AttributeWalk walk(record, fromOffset);
  while (std::optional<ATTRIBUTEVIEW> attribute = walk.Next()) {
    if (attribute->type == 0 || attribute->type > ATTR_DATA) return;
    if (attribute->type != ATTR_DATA) continue;
    if (!IsNonResident(*attribute)) return;
    engine.mftRecordCount = RecordsInClusters(LastVcn(*attribute) + 1);
    AppendRuns(*attribute);
    return;
  }
}

void LoadLayout() {
  const VOLUMEINFO& v = engine.volumeInfo;
  std::vector<std::uint8_t> record(FileRecordBytes());
  if (!ReadCheckedRecord(record, TableSector(v.mftCluster)) &&
      !ReadCheckedRecord(record, TableSector(v.mftMirrorCluster))) {
    return;
  }
  AttributeWalk walk(record);
  walk.Next();
  std::optional<ATTRIBUTEVIEW> second = walk.Next();
  if (!second) return;
  if (second->type == ATTR_ATTRIBUTE_LIST) {
    // The list's bytes are copied: the record buffer is reused for the listed records.
    std::vector<std::uint8_t> listBytes(second->bytes.begin(), second->bytes.end());
    ATTRIBUTEVIEW list{second->offset, listBytes, second->type};
    LoadListedLayout(list, record);
  } else {
    LoadDirectLayout(record, second->offset);
  }
}

}  // namespace

int LoadMftLayout() {
  FreeRunList(&engine.mftRunList);
  engine.mftRecordCount = 0;
  const VOLUMEINFO& v = engine.volumeInfo;
  // A record smaller than a sector cannot be addressed by sector; no
  // formatter makes one (records grow to the sector size).
  if (FileRecordSectors() == 0 || FileRecordBytes() > kMaxRecordBytes || v.sectorsPerCluster == 0) return 0;
  try {
    LoadLayout();
  } catch (const ReadFailure&) {
    FreeRunList(&engine.mftRunList);
  } catch (const std::bad_alloc&) {
    FreeRunList(&engine.mftRunList);
  }
  return engine.mftRunList != nullptr ? 1 : 0;
}
