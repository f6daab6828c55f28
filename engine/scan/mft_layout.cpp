// Where the master file table lies: the run list of its data attribute,
// taken from record 0 (or its mirror), following the attribute list when the
// table is so fragmented that record 0 needed one.
#include <new>
#include <vector>

#include "engine/scan/attribute_list.h"
#include "engine/scan/attribute_walk.h"
#include "engine/scan/ntfs_file_system.h"
#include "engine/scan/ntfs_record.h"
#include "engine/scan/ntfs_scan.h"
#include "engine/scan/run_list.h"

namespace {

// Record offsets of attributes are 16-bit, so larger records cannot be real.
constexpr std::size_t kMaxRecordBytes = 1u << 16;

// The layout being read, and the volume it is read from.
struct LayoutRead {
  const Volume& volume;
  const VOLUMEGEOMETRY& geometry;
  NTFSSTATE& state;
  READREPORT unread;

  std::uint64_t TableSector(std::uint64_t cluster) const {
    return geometry.volumeStartSector + cluster * geometry.sectorsPerCluster;
  }
  bool ReadCheckedRecord(std::vector<std::uint8_t>& record, std::uint64_t sector) {
    unread.Append(volume.ReadSectors(record, sector));
    return CheckFileRecord(record) == 1;
  }
  // Appends the runs of a non-resident data attribute to the table's runs.
  void AppendRuns(const ATTRIBUTEVIEW& data) {
    if (std::optional<std::size_t> runs = RunListOffset(data)) DecodeRunList(data.bytes, *runs, &state.mftRunList);
  }
};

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
void LoadListedLayout(LayoutRead& read, const ATTRIBUTEVIEW& list, std::vector<std::uint8_t>& record) {
  const VOLUMEGEOMETRY& v = read.geometry;
  std::uint32_t& count = read.state.mftRecordCount;
  count = 0;
  for (const LISTENTRY& entry : ReadListedEntries(read.volume, list, read.unread)) {
    if (entry.type != ATTR_DATA) continue;
    const std::uint64_t sector =
        read.TableSector(v.mftCluster) + std::uint64_t{entry.recordNumber} * FileRecordSectors(v);
    if (!read.ReadCheckedRecord(record, sector)) continue;
    std::optional<ATTRIBUTEVIEW> data = FindListedData(record, entry.attributeId);
    if (!data || !IsNonResident(*data) || LastVcn(*data) < StartingVcn(*data)) continue;
    const std::uint32_t added = RecordsInClusters(v, LastVcn(*data) - StartingVcn(*data) + 1);
    count = added > ~count ? ~std::uint32_t{0} : count + added;
    read.AppendRuns(*data);
  }
}

// Record 0 holds the table's data attribute itself.
void LoadDirectLayout(LayoutRead& read, ByteSpan record, std::size_t fromOffset) {
  AttributeWalk walk(record, fromOffset);
  while (std::optional<ATTRIBUTEVIEW> attribute = walk.Next()) {
    if (attribute->type == 0 || attribute->type > ATTR_DATA) return;
    if (attribute->type != ATTR_DATA) continue;
    if (!IsNonResident(*attribute)) return;
    read.state.mftRecordCount = RecordsInClusters(read.geometry, LastVcn(*attribute) + 1);
    read.AppendRuns(*attribute);
    return;
  }
}

void LoadLayout(LayoutRead& read) {
  const VOLUMEGEOMETRY& v = read.geometry;
  std::vector<std::uint8_t> record(FileRecordBytes(v));
  if (!read.ReadCheckedRecord(record, read.TableSector(v.mftCluster)) &&
      !read.ReadCheckedRecord(record, read.TableSector(v.mftMirrorCluster))) {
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
    LoadListedLayout(read, list, record);
  } else {
    LoadDirectLayout(read, record, second->offset);
  }
}

}  // namespace

bool LoadMftLayout(Volume& volume) {
  const VOLUMEGEOMETRY& v = volume.Geometry();
  // A record smaller than a sector cannot be addressed by sector; no
  // formatter makes one (records grow to the sector size).
  if (FileRecordSectors(v) == 0 || FileRecordBytes(v) > kMaxRecordBytes || v.sectorsPerCluster == 0) return false;
  auto state = std::make_unique<NTFSSTATE>();
  LayoutRead read{volume, v, *state, {}};
  try {
    LoadLayout(read);
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (state->mftRunList == nullptr) return false;
  volume.SetState(std::move(state));
  return true;
}
