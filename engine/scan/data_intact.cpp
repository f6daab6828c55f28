// Judging whether a deleted file's clusters are still free. The clusters
// judged are those the extraction reads: on FAT the consecutive clusters from
// the first one, as many as the size needs; on NTFS the clusters of the data
// runs the item's locations name, up to the size.
#include "engine/scan/data_intact.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>
#include <unordered_map>
#include <vector>

#include "engine/scan/attribute_walk.h"
#include "engine/scan/fat_chain.h"
#include "engine/scan/ntfs_layout.h"
#include "engine/scan/ntfs_record.h"
#include "engine/scan/run_list.h"
#include "engine/volume/engine_state.h"
#include "engine/volume/sector_source.h"

namespace {

// What is kept between calls is bounded; past the bound it starts afresh.
constexpr std::size_t kCacheLimitBytes = 16u << 20;
// FAT sectors are read this many at a time.
constexpr std::uint32_t kFatChunkSectors = 64;
// A file over more clusters than these is not judged: one hover would read
// too much of the allocation records (a FAT32 entry takes 32 bits, a bitmap
// entry one).
constexpr std::uint64_t kMaxJudgedFatClusters = std::uint64_t{1} << 18;
constexpr std::uint64_t kMaxJudgedClusters = std::uint64_t{1} << 22;
// $Bitmap is record 6 of the master file table.
constexpr std::uint32_t kBitmapRecord = 6;

// The data stream of $Bitmap: one bit per cluster, lowest bit first.
struct BitmapStream {
  bool loaded = false;  // an attempt was made
  bool usable = false;
  RUN* runs = nullptr;  // when non-resident
  std::vector<std::uint8_t> resident;
  std::uint64_t bytes = 0;  // the stream's real size
};

struct IntactCache {
  const platform::SourceDevice* source = nullptr;
  VOLUMEINFO volume{};
  std::unordered_map<std::uint64_t, std::vector<std::uint8_t>> sectors;  // by first absolute sector
  std::size_t keptBytes = 0;
  bool readFailed = false;
  BitmapStream bitmap;

  void Clear() {
    sectors.clear();
    keptBytes = 0;
    readFailed = false;
    FreeRunList(&bitmap.runs);
    bitmap = BitmapStream{};
  }
  ~IntactCache() { FreeRunList(&bitmap.runs); }
};

IntactCache& Cache() {
  static IntactCache cache;
  return cache;
}

// Starts afresh when the source or its volume record is not the one the kept
// sectors came from.
void MatchCacheToSource() {
  IntactCache& cache = Cache();
  if (cache.source == engine.hSource.get() && std::memcmp(&cache.volume, &engine.volumeInfo, sizeof(VOLUMEINFO)) == 0) {
    return;
  }
  cache.Clear();
  cache.source = engine.hSource.get();
  std::memcpy(&cache.volume, &engine.volumeInfo, sizeof(VOLUMEINFO));
}

// Hovering over a row must not raise error boxes: a sector that cannot be
// read just leaves the file unjudged (the scan has already told the user).
void ReadOrGiveUp(void* buffer, std::size_t byteCount, std::uint64_t firstSector) {
  if (ReadSectorsQuietly(buffer, byteCount, firstSector) != 0) throw ReadFailure("unreadable while judging");
}

// count sectors from first, read once and kept.
ByteSpan KeptSectors(std::uint64_t first, std::uint32_t count) {
  IntactCache& cache = Cache();
  const std::size_t size = std::size_t{count} * engine.volumeInfo.bytesPerSector;
  const auto found = cache.sectors.find(first);
  if (found != cache.sectors.end() && found->second.size() == size) return found->second;
  if (cache.keptBytes + size > kCacheLimitBytes) {
    cache.sectors.clear();
    cache.keptBytes = 0;
  }
  std::vector<std::uint8_t> bytes(size);
  ReadOrGiveUp(bytes.data(), size, first);
  cache.keptBytes += size;
  return cache.sectors.insert_or_assign(first, std::move(bytes)).first->second;
}

// ---- FAT ----

// The FAT entry of cluster, without the four reserved top bits of FAT32.
std::uint32_t FatEntryAt(std::uint32_t cluster) {
  const VOLUMEINFO& v = engine.volumeInfo;
  const bool fat16 = v.fileSystemKind == FS_FAT16;
  const std::uint64_t byteOffset = std::uint64_t{cluster} * (fat16 ? 2 : 4);
  const std::uint64_t chunkBytes = std::uint64_t{kFatChunkSectors} * v.bytesPerSector;
  const std::uint64_t chunk = byteOffset / chunkBytes;
  const ByteSpan bytes = KeptSectors(v.fat1Sector + chunk * kFatChunkSectors, kFatChunkSectors);
  const std::size_t offset = static_cast<std::size_t>(byteOffset - chunk * chunkBytes);
  return fat16 ? Le16(bytes, offset) : Le32(bytes, offset) & 0x0FFFFFFF;
}

DataIntactness JudgeFatFile(const NODE& node) {
  const std::uint32_t clusterBytes = FatClusterBytes();
  const std::uint32_t limit = FatClusterLimit();
  if (clusterBytes == 0 || node.id < FAT_FIRST_CLUSTER || node.id >= limit) return DATA_NOT_JUDGED;
  const std::uint64_t wanted = (node.size + clusterBytes - 1) / clusterBytes;
  const std::uint64_t count = std::min<std::uint64_t>(wanted, limit - node.id);
  if (count > kMaxJudgedFatClusters) return DATA_NOT_JUDGED;
  // Deleting a file clears its chain, so an entry in use means another file
  // took the cluster, even where that file's chain happens to be as long as
  // this one's would be (the save then copies the newer file's data).
  for (std::uint64_t i = 0; i < count; ++i) {
    if (FatEntryAt(static_cast<std::uint32_t>(node.id + i)) != 0) return DATA_OVERWRITTEN;
  }
  return DATA_INTACT;
}

// ---- NTFS ----

std::uint64_t NtfsClusterBytes() {
  return std::uint64_t{engine.volumeInfo.bytesPerSector} * engine.volumeInfo.sectorsPerCluster;
}

std::uint64_t VolumeClusters() {
  const VOLUMEINFO& v = engine.volumeInfo;
  return v.sectorsPerCluster == 0 ? 0 : v.totalSectors / v.sectorsPerCluster;
}

std::uint64_t ClusterSector(std::uint64_t lcn) {
  const VOLUMEINFO& v = engine.volumeInfo;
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
bool ReadRecord(std::vector<std::uint8_t>& record, std::uint64_t sector) {
  ReadOrGiveUp(record.data(), record.size(), sector);
  return CheckFileRecord(record) == 1;
}

// The first records of the table lie together from its first cluster, so
// $Bitmap is found without the table's run list (which the scan frees).
bool LoadBitmap(BitmapStream& bitmap) {
  const VOLUMEINFO& v = engine.volumeInfo;
  std::vector<std::uint8_t> record(FileRecordBytes());
  if (record.empty() || NtfsClusterBytes() == 0) return false;
  if (FileRecordSectors() == 0) return false;
  const std::uint64_t sector = ClusterSector(v.mftCluster) + std::uint64_t{kBitmapRecord} * FileRecordSectors();
  if (!ReadRecord(record, sector)) return false;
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

bool BitmapReady() {
  BitmapStream& bitmap = Cache().bitmap;
  if (!bitmap.loaded) {
    bitmap.loaded = true;
    bitmap.usable = LoadBitmap(bitmap);
  }
  return bitmap.usable;
}

// Byte index of the bitmap stream; nothing where the stream does not reach
// or has no cluster on disk.
std::optional<std::uint8_t> BitmapByte(std::uint64_t index) {
  const BitmapStream& bitmap = Cache().bitmap;
  if (index >= bitmap.bytes) return std::nullopt;
  if (bitmap.runs == nullptr) return ReadLe<std::uint8_t>(bitmap.resident, static_cast<std::size_t>(index));
  const std::uint64_t clusterBytes = NtfsClusterBytes();
  const std::uint64_t vcn = index / clusterBytes;
  std::uint64_t runStart = 0;
  for (const RUN* run = bitmap.runs; run != nullptr; run = run->next) {
    if (vcn < runStart + run->clusterCount) {
      if (run->lcn <= 0) return std::nullopt;
      const std::uint64_t lcn = static_cast<std::uint64_t>(run->lcn) + (vcn - runStart);
      if (lcn >= VolumeClusters()) return std::nullopt;
      const ByteSpan cluster = KeptSectors(ClusterSector(lcn), engine.volumeInfo.sectorsPerCluster);
      return ReadLe<std::uint8_t>(cluster, static_cast<std::size_t>(index % clusterBytes));
    }
    runStart += run->clusterCount;
  }
  return std::nullopt;
}

// Whether the clusters [first, first + count) are all free, one bitmap byte
// at a time.
DataIntactness JudgeClusters(std::uint64_t first, std::uint64_t count) {
  const std::uint64_t end = first + count;
  for (std::uint64_t cluster = first; cluster < end;) {
    const std::optional<std::uint8_t> byte = BitmapByte(cluster / 8);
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
DataIntactness JudgePiece(const ATTRIBUTEVIEW& attribute, std::uint64_t neededVcns, std::uint64_t& budget) {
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
    if (count > budget || lcn >= VolumeClusters() || count > VolumeClusters() - lcn) {
      verdict = DATA_NOT_JUDGED;
      break;
    }
    budget -= count;
    verdict = JudgeClusters(lcn, count);
  }
  FreeRunList(&runs);
  return verdict;
}

// Clusters that hold the item's size; a compressed stream's last unit is
// read whole.
std::uint64_t NeededVcns(const NODE& node, const ATTRIBUTEVIEW& attribute) {
  const std::uint64_t clusterBytes = NtfsClusterBytes();
  const std::uint64_t clusters = node.size / clusterBytes + (node.size % clusterBytes != 0 ? 1 : 0);
  const std::uint16_t unit = CompressionUnit(attribute);
  if ((AttributeFlags(attribute) & ATTRIBUTE_COMPRESSED) == 0 || unit == 0 || unit >= 16) return clusters;
  const std::uint64_t unitClusters = std::uint64_t{1} << unit;
  return (clusters + unitClusters - 1) / unitClusters * unitClusters;
}

DataIntactness JudgeNtfsFile(const NODE& node) {
  if (node.locations == nullptr || NtfsClusterBytes() == 0 || !BitmapReady()) return DATA_NOT_JUDGED;
  std::vector<std::uint8_t> record(FileRecordBytes());
  std::optional<std::uint64_t> neededVcns;
  std::uint64_t budget = kMaxJudgedClusters;
  for (const LOCATION* location = node.locations; location != nullptr; location = location->next) {
    if (!ReadRecord(record, location->firstSector)) return DATA_NOT_JUDGED;
    // The scan found the record free; in use now, it holds another file.
    if ((RecordFlags(record) & RECORD_IN_USE) != 0) return DATA_OVERWRITTEN;
    const std::optional<ATTRIBUTEVIEW> attribute = DataAttributeFrom(record, location->attributeOffset);
    if (!attribute) return DATA_NOT_JUDGED;
    if (!IsNonResident(*attribute)) continue;  // the data lies in the record itself
    if (!neededVcns) neededVcns = NeededVcns(node, *attribute);
    const DataIntactness piece = JudgePiece(*attribute, *neededVcns, budget);
    if (piece != DATA_INTACT) return piece;
  }
  return DATA_INTACT;
}

}  // namespace

DataIntactness JudgeDataIntact(const NODE& node) {
  if (node.IsFolder() || node.IsLive() || node.carvedOrigin != ORIGIN_FILE_SYSTEM || node.size == 0) {
    return DATA_NOT_JUDGED;
  }
  if (engine.hSource == nullptr || engine.volumeInfo.bytesPerSector == 0) return DATA_NOT_JUDGED;
  MatchCacheToSource();
  IntactCache& cache = Cache();
  if (cache.readFailed) return DATA_NOT_JUDGED;
  try {
    switch (engine.volumeInfo.fileSystemKind) {
      case FS_FAT16:
      case FS_FAT32: return JudgeFatFile(node);
      case FS_NTFS: return JudgeNtfsFile(node);
      default: return DATA_NOT_JUDGED;
    }
  } catch (const ReadFailure&) {
    cache.readFailed = true;  // a failing disk is not asked again
  } catch (const std::bad_alloc&) {
  }
  return DATA_NOT_JUDGED;
}

void ForgetDataIntactCache() {
  IntactCache& cache = Cache();
  cache.Clear();
  cache.source = nullptr;
}
