// Judging whether a deleted NTFS file's clusters are still free: the clusters
// of the data runs the item's locations name, up to the size, against the
// volume's cluster bitmap ($Bitmap, record 6 of the master file table).
#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "engine/scan/attribute_walk.h"
#include "engine/scan/data_intact.h"
#include "engine/scan/ntfs_file_system.h"
#include "engine/scan/ntfs_layout.h"
#include "engine/scan/ntfs_record.h"
#include "engine/scan/run_list.h"

namespace {

// A file over more clusters than this is not judged: one hover would read
// too much of the bitmap.
constexpr std::uint64_t kMaxJudgedClusters = std::uint64_t{1} << 22;
// $Bitmap is record 6 of the master file table.
constexpr std::uint32_t kBitmapRecord = 6;

// The data stream of $Bitmap: one bit per cluster, lowest bit first.
struct BitmapStream final : VOLUMESTATE {
  BitmapStream() = default;
  BitmapStream(const BitmapStream&) = delete;
  BitmapStream& operator=(const BitmapStream&) = delete;
  ~BitmapStream() override { FreeRunList(&runs); }

  bool usable = false;
  RUN* runs = nullptr;  // when non-resident
  std::vector<std::uint8_t> resident;
  std::uint64_t bytes = 0;  // the stream's real size
};

std::uint64_t VolumeClusters(const VOLUMEGEOMETRY& v) {
  return v.sectorsPerCluster == 0 ? 0 : v.totalSectors / v.sectorsPerCluster;
}

std::uint64_t ClusterSector(const VOLUMEGEOMETRY& v, std::uint64_t lcn) {
  return v.volumeStartSector + lcn * v.sectorsPerCluster;
}

// The first data attribute at or after offset, or nothing.
std::optional<ATTRIBUTEVIEW> DataAttributeFrom(ByteSpan record, std::size_t offset) {
  AttributeWalk walk(record, offset);
  while (std::optional<ATTRIBUTEVIEW> attribute = walk.Next()) {
    if (attribute->type == ATTR_DATA) return attribute;
  }
  return std::nullopt;
}

// Reads the record at sector and checks it; false when it is no valid record.
bool ReadRecord(const Volume& volume, std::vector<std::uint8_t>& record, std::uint64_t sector) {
  if (!volume.ReadSectors(record, sector).Clean()) throw IntactJudge::Unreadable();
  return CheckFileRecord(record) == 1;
}

// The first records of the table lie together from its first cluster, so
// $Bitmap is found without the table's run list.
bool LoadBitmap(const Volume& volume, BitmapStream& bitmap) {
  const VOLUMEGEOMETRY& v = volume.Geometry();
  std::vector<std::uint8_t> record(FileRecordBytes(v));
  if (record.empty() || v.ClusterBytes() == 0) return false;
  if (FileRecordSectors(v) == 0) return false;
  const std::uint64_t sector = ClusterSector(v, v.mftCluster) + std::uint64_t{kBitmapRecord} * FileRecordSectors(v);
  if (!ReadRecord(volume, record, sector)) return false;
  const std::optional<ATTRIBUTEVIEW> data = DataAttributeFrom(record, FirstAttributeOffset(record));
  if (!data) return false;
  if (!IsNonResident(*data)) {
    const std::optional<ByteSpan> value = ResidentValue(*data);
    if (!value) return false;
    bitmap.resident.assign(value->begin(), value->end());
    bitmap.bytes = value->size();
    return true;
  }
  const std::optional<std::size_t> runOffset = RunListOffset(*data);
  if (!runOffset || StartingVcn(*data) != 0) return false;
  DecodeRunList(data->bytes, *runOffset, &bitmap.runs);
  bitmap.bytes = RealSize(*data);
  return bitmap.runs != nullptr;
}

// The bitmap's whereabouts, loaded into the judge on first use.
const BitmapStream* ReadyBitmap(IntactJudge& judge) {
  auto* bitmap = dynamic_cast<BitmapStream*>(judge.Extra());
  if (bitmap == nullptr) {
    auto loaded = std::make_unique<BitmapStream>();
    loaded->usable = LoadBitmap(judge.JudgedVolume(), *loaded);
    bitmap = loaded.get();
    judge.SetExtra(std::move(loaded));
  }
  return bitmap->usable ? bitmap : nullptr;
}

// Byte index of the bitmap stream; nothing where the stream does not reach
// or has no cluster on disk.
std::optional<std::uint8_t> BitmapByte(IntactJudge& judge, const BitmapStream& bitmap, std::uint64_t index) {
  const VOLUMEGEOMETRY& v = judge.JudgedVolume().Geometry();
  if (index >= bitmap.bytes) return std::nullopt;
  if (bitmap.runs == nullptr) return ReadLe<std::uint8_t>(bitmap.resident, static_cast<std::size_t>(index));
  const std::uint64_t clusterBytes = v.ClusterBytes();
  const std::uint64_t vcn = index / clusterBytes;
  std::uint64_t runStart = 0;
  for (const RUN* run = bitmap.runs; run != nullptr; run = run->next) {
    if (vcn < runStart + run->clusterCount) {
      if (run->lcn <= 0) return std::nullopt;
      const std::uint64_t lcn = static_cast<std::uint64_t>(run->lcn) + (vcn - runStart);
      if (lcn >= VolumeClusters(v)) return std::nullopt;
      const ByteSpan cluster = judge.KeptSectors(ClusterSector(v, lcn), v.sectorsPerCluster);
      return ReadLe<std::uint8_t>(cluster, static_cast<std::size_t>(index % clusterBytes));
    }
    runStart += run->clusterCount;
  }
  return std::nullopt;
}

// Whether the clusters [first, first + count) are all free, one bitmap byte
// at a time.
DataIntactness JudgeClusters(IntactJudge& judge, const BitmapStream& bitmap, std::uint64_t first,
                             std::uint64_t count) {
  const std::uint64_t end = first + count;
  for (std::uint64_t cluster = first; cluster < end;) {
    const std::optional<std::uint8_t> byte = BitmapByte(judge, bitmap, cluster / 8);
    if (!byte) return DATA_NOT_JUDGED;
    const std::uint64_t byteStart = cluster / 8 * 8;
    const std::uint64_t stop = std::min(end, byteStart + 8);
    const unsigned low = static_cast<unsigned>(cluster - byteStart);
    const unsigned high = static_cast<unsigned>(stop - byteStart);
    const unsigned mask = ((1u << high) - 1u) & ~((1u << low) - 1u);
    if ((*byte & mask) != 0) return DATA_OVERWRITTEN;
    cluster = stop;
  }
  return DATA_INTACT;
}

// One non-resident piece of the stream: its clusters below neededVcns.
// budget bounds the clusters judged over all pieces.
DataIntactness JudgePiece(IntactJudge& judge, const BitmapStream& bitmap, const ATTRIBUTEVIEW& attribute,
                          std::uint64_t neededVcns, std::uint64_t& budget) {
  const std::uint64_t volumeClusters = VolumeClusters(judge.JudgedVolume().Geometry());
  const std::optional<std::size_t> runOffset = RunListOffset(attribute);
  if (!runOffset) return DATA_NOT_JUDGED;
  RUN* runs = nullptr;
  DecodeRunList(attribute.bytes, *runOffset, &runs);
  DataIntactness verdict = DATA_INTACT;
  std::uint64_t vcn = StartingVcn(attribute);
  for (const RUN* run = runs; run != nullptr && vcn < neededVcns && verdict == DATA_INTACT; run = run->next) {
    const std::uint64_t count = std::min<std::uint64_t>(run->clusterCount, neededVcns - vcn);
    vcn += run->clusterCount;
    if (run->lcn <= 0) continue;  // sparse: no clusters to lose
    const auto lcn = static_cast<std::uint64_t>(run->lcn);
    if (count > budget || lcn >= volumeClusters || count > volumeClusters - lcn) {
      verdict = DATA_NOT_JUDGED;
      break;
    }
    budget -= count;
    verdict = JudgeClusters(judge, bitmap, lcn, count);
  }
  FreeRunList(&runs);
  return verdict;
}

// Clusters that hold the item's size; a compressed stream's last unit is
// read whole.
std::uint64_t NeededVcns(std::uint64_t clusterBytes, const NODE& node, const ATTRIBUTEVIEW& attribute) {
  const std::uint64_t clusters = node.size / clusterBytes + (node.size % clusterBytes != 0 ? 1 : 0);
  const std::uint16_t unit = CompressionUnit(attribute);
  if ((AttributeFlags(attribute) & ATTRIBUTE_COMPRESSED) == 0 || unit == 0 || unit >= 16) return clusters;
  const std::uint64_t unitClusters = std::uint64_t{1} << unit;
  return (clusters + unitClusters - 1) / unitClusters * unitClusters;
}

}  // namespace

DataIntactness JudgeNtfsFile(IntactJudge& judge, const NODE& node) {
  const Volume& volume = judge.JudgedVolume();
  const VOLUMEGEOMETRY& v = volume.Geometry();
  if (node.locations == nullptr || v.ClusterBytes() == 0) return DATA_NOT_JUDGED;
  const BitmapStream* bitmap = ReadyBitmap(judge);
  if (bitmap == nullptr) return DATA_NOT_JUDGED;
  std::vector<std::uint8_t> record(FileRecordBytes(v));
  std::optional<std::uint64_t> neededVcns;
  std::uint64_t budget = kMaxJudgedClusters;
  for (const LOCATION* location = node.locations; location != nullptr; location = location->next) {
    if (!ReadRecord(volume, record, location->firstSector)) return DATA_NOT_JUDGED;
    // The scan found the record free; in use now, it holds another file.
    if ((RecordFlags(record) & RECORD_IN_USE) != 0) return DATA_OVERWRITTEN;
    const std::optional<ATTRIBUTEVIEW> attribute = DataAttributeFrom(record, location->attributeOffset);
    if (!attribute) return DATA_NOT_JUDGED;
    if (!IsNonResident(*attribute)) continue;  // the data lies in the record itself
    if (!neededVcns) neededVcns = NeededVcns(v.ClusterBytes(), node, *attribute);
    const DataIntactness piece = JudgePiece(judge, *bitmap, *attribute, *neededVcns, budget);
    if (piece != DATA_INTACT) return piece;
  }
  return DATA_INTACT;
}
