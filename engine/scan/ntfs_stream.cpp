// The data of NTFS items. Each location names a record and the data attribute
// in it that holds one piece of the stream. A resident piece is the data
// itself. The non-resident pieces (more than one when the file's attributes
// continue in further records through an attribute list) are joined into one
// run list in stream order, with any gap between pieces as a sparse run, and
// read in one go, so compression units that span two pieces still decompress
// whole.
//
// Plain data: each run on disk is a piece of sectors; a sparse run (lcn 0)
// stands for zeros of its full length.
//
// Compressed data is cut into units of 2^exponent clusters, each standing for
// exactly that many clusters of the file:
//   - every cluster of the unit on disk: the unit is stored as it is;
//   - no cluster on disk: the unit is all zeros;
//   - some on disk, the rest sparse: the clusters on disk hold LZNT1 chunks,
//     decompressed to the unit's length (what they do not produce is zeros).
// A last unit cut short by the end of the runs is decompressed when its chunk
// headers fit in the bytes present and stored as it is otherwise.
//
// Bytes past the stream's initialized size are zeros whatever the disk holds.
#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

#include "engine/scan/attribute_walk.h"
#include "engine/scan/lznt1.h"
#include "engine/scan/ntfs_file_system.h"
#include "engine/scan/ntfs_layout.h"
#include "engine/scan/ntfs_record.h"
#include "engine/scan/run_list.h"

namespace {

// NTFS itself uses units of 16 clusters; a wild exponent from a damaged
// record would ask for gigabytes, so such data is read as plain runs.
constexpr std::uint64_t kLargestUnit = 16u << 20;

// Owns a run list for the length of one stream.
struct RunListHolder {
  RUN* head = nullptr;
  RUN** tail = &head;
  RunListHolder() = default;
  RunListHolder(const RunListHolder&) = delete;
  RunListHolder& operator=(const RunListHolder&) = delete;
  ~RunListHolder() { FreeRunList(&head); }
  void Append(RUN* runs) {
    *tail = runs;
    while (*tail != nullptr) tail = &(*tail)->next;
  }
};

// A damaged run may point before the volume; it is treated like a sparse one.
bool IsOnDisk(std::int64_t lcn) { return lcn > 0; }

// Hands out the clusters of a run list in order, a stretch at a time.
class RunCursor {
 public:
  explicit RunCursor(const RUN* runs) : run_(runs) { SkipEmpty(); }
  bool AtEnd() const { return run_ == nullptr; }
  // Up to maxClusters clusters of the current run: its lcn at that point
  // (0 when sparse) and how many clusters were taken.
  std::pair<std::int64_t, std::uint64_t> Take(std::uint64_t maxClusters) {
    const std::uint64_t count = std::min<std::uint64_t>(maxClusters, run_->clusterCount - used_);
    const std::int64_t lcn = IsOnDisk(run_->lcn) ? run_->lcn + static_cast<std::int64_t>(used_) : 0;
    used_ += static_cast<std::uint32_t>(count);
    SkipEmpty();
    return {lcn, count};
  }

 private:
  void SkipEmpty() {
    while (run_ != nullptr && used_ >= run_->clusterCount) {
      run_ = run_->next;
      used_ = 0;
    }
  }
  const RUN* run_;
  std::uint32_t used_ = 0;
};

// True when the LZNT1 chunk headers from the start of data stay inside it.
bool ChunksFit(ByteSpan data) {
  std::size_t position = 0;
  while (position + 2 <= data.size()) {
    std::uint16_t header = Le16(data, position);
    if ((header & 0x0FFF) == 0) return true;
    position += 2 + (header & 0x0FFF) + 1;
  }
  return position <= data.size();
}

// The first data attribute at or after offset, or nothing.
std::optional<ATTRIBUTEVIEW> DataAttributeFrom(ByteSpan record, std::size_t offset) {
  AttributeWalk walk(record, offset);
  while (std::optional<ATTRIBUTEVIEW> attribute = walk.Next()) {
    if (attribute->type == ATTR_DATA) return attribute;
  }
  return std::nullopt;
}

std::uint64_t ClustersIn(const RUN* runs) {
  std::uint64_t clusters = 0;
  for (const RUN* run = runs; run != nullptr; run = run->next) clusters += run->clusterCount;
  return clusters;
}

class NtfsStream final : public ItemStream {
 public:
  NtfsStream(const Volume& volume, const NODE& node);
  std::optional<DATAPIECE> Next() override;
  bool LostItsWay() const override { return lost_; }

 private:
  void ReadLocations(const NODE& node);
  void AddPiece(const ATTRIBUTEVIEW& attribute, const NODE& node);
  void AppendSparse(std::uint64_t clusters);
  std::optional<DATAPIECE> NextPlain();
  std::optional<DATAPIECE> NextUnit();
  // Cuts piece at the initialized size; nothing once the stream lies past it.
  std::optional<DATAPIECE> Bounded(DATAPIECE piece);
  std::uint64_t ClusterSector(std::int64_t lcn) const {
    return geometry_.volumeStartSector + static_cast<std::uint64_t>(lcn) * geometry_.sectorsPerCluster;
  }

  const Volume& volume_;
  const VOLUMEGEOMETRY& geometry_;
  std::uint64_t clusterBytes_;
  std::vector<DATAPIECE> resident_;  // resident pieces, handed out first
  std::size_t nextResident_ = 0;
  RunListHolder runs_;
  std::optional<RunCursor> cursor_;
  std::uint64_t nextVcn_ = 0;     // first cluster not yet covered by runs
  std::uint64_t neededVcns_ = 0;  // clusters that hold the item's size, rounded up to a unit
  bool seenFirstPiece_ = false;
  bool compressed_ = false;
  std::uint32_t exponent_ = 0;
  std::uint64_t zeroFrom_ = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t position_ = 0;  // bytes handed out so far
  bool lost_ = false;
};

NtfsStream::NtfsStream(const Volume& volume, const NODE& node)
    : volume_(volume), geometry_(volume.Geometry()), clusterBytes_(volume.Geometry().ClusterBytes()) {
  if (clusterBytes_ == 0) return;
  ReadLocations(node);
  compressed_ = compressed_ && exponent_ < 16 && (clusterBytes_ << exponent_) <= kLargestUnit;
  cursor_.emplace(runs_.head);
}

void NtfsStream::ReadLocations(const NODE& node) {
  std::vector<std::uint8_t> record(FileRecordBytes(geometry_));
  for (const LOCATION* location = node.locations; location != nullptr; location = location->next) {
    if (!volume_.ReadSectors(record, location->firstSector).Clean()) lost_ = true;
    if (!CheckFileRecord(record)) break;
    std::optional<ATTRIBUTEVIEW> attribute = DataAttributeFrom(record, location->attributeOffset);
    if (!attribute) break;
    if (IsNonResident(*attribute)) {
      AddPiece(*attribute, node);
    } else if (std::optional<ByteSpan> value = ResidentValue(*attribute); value && !value->empty()) {
      DATAPIECE piece;
      piece.kind = DATAPIECE::Kind::Bytes;
      piece.bytes.assign(value->begin(), value->end());
      piece.length = piece.bytes.size();
      resident_.push_back(std::move(piece));
    }
  }
}

void NtfsStream::AppendSparse(std::uint64_t clusters) {
  while (clusters > 0) {
    auto count = static_cast<std::uint32_t>(std::min<std::uint64_t>(clusters, std::numeric_limits<std::uint32_t>::max()));
    runs_.Append(new RUN{count, 0, nullptr});
    clusters -= count;
  }
}

// Adds one non-resident piece at its place in the stream. The piece that
// starts the stream fixes compression and the initialized size; pieces that
// overlap what is there, or lie wholly beyond the size, are left out.
void NtfsStream::AddPiece(const ATTRIBUTEVIEW& attribute, const NODE& node) {
  const std::uint64_t start = StartingVcn(attribute);
  if (start == 0 && !seenFirstPiece_) {
    seenFirstPiece_ = true;
    const std::uint16_t unit = CompressionUnit(attribute);
    compressed_ = (AttributeFlags(attribute) & ATTRIBUTE_COMPRESSED) != 0 && unit != 0;
    exponent_ = unit;
    // Resident pieces handed out before the runs come first in the item.
    std::uint64_t before = 0;
    for (const DATAPIECE& piece : resident_) before += piece.length;
    zeroFrom_ = before + Le64(attribute.bytes, offsetof(NONRESIDENTATTRIBUTE, initializedSize));
    const std::uint64_t unitClusters = compressed_ && unit < 16 ? (std::uint64_t{1} << unit) : 1;
    const std::uint64_t clusters = (node.size + clusterBytes_ - 1) / clusterBytes_;
    neededVcns_ = (clusters + unitClusters - 1) / unitClusters * unitClusters;
  }
  if (!seenFirstPiece_ || start < nextVcn_ || start >= neededVcns_) return;
  std::optional<std::size_t> runOffset = RunListOffset(attribute);
  if (!runOffset) return;
  RUN* decoded = nullptr;
  DecodeRunList(attribute.bytes, *runOffset, &decoded);
  AppendSparse(start - nextVcn_);
  nextVcn_ = start + ClustersIn(decoded);
  runs_.Append(decoded);
}

std::optional<DATAPIECE> NtfsStream::Bounded(DATAPIECE piece) {
  if (position_ >= zeroFrom_) return std::nullopt;
  piece.length = std::min(piece.length, zeroFrom_ - position_);
  if (piece.kind == DATAPIECE::Kind::Bytes && piece.bytes.size() > piece.length) piece.bytes.resize(piece.length);
  position_ += piece.length;
  return piece;
}

std::optional<DATAPIECE> NtfsStream::Next() {
  while (nextResident_ < resident_.size()) {
    std::optional<DATAPIECE> piece = Bounded(std::move(resident_[nextResident_++]));
    if (piece) return piece;
  }
  if (!cursor_) return std::nullopt;
  return compressed_ ? NextUnit() : NextPlain();
}

std::optional<DATAPIECE> NtfsStream::NextPlain() {
  while (!cursor_->AtEnd()) {
    const auto [lcn, count] = cursor_->Take(std::numeric_limits<std::uint32_t>::max());
    if (count == 0) continue;
    const std::uint64_t bytes = count * clusterBytes_;
    return Bounded(lcn != 0 ? DiskPiece(ClusterSector(lcn), bytes) : ZeroPiece(bytes));
  }
  return std::nullopt;
}

std::optional<DATAPIECE> NtfsStream::NextUnit() {
  if (cursor_->AtEnd()) return std::nullopt;
  const std::uint64_t unitClusters = std::uint64_t{1} << exponent_;
  const auto unitBytes = static_cast<std::size_t>(clusterBytes_ << exponent_);
  DATAPIECE piece;
  piece.kind = DATAPIECE::Kind::Bytes;
  std::vector<std::uint8_t> raw(unitBytes);
  std::size_t filled = 0;
  std::uint64_t covered = 0;
  bool sparse = false;
  while (covered < unitClusters && !cursor_->AtEnd()) {
    const auto [lcn, count] = cursor_->Take(unitClusters - covered);
    covered += count;
    if (lcn == 0) {
      sparse = true;
      continue;
    }
    const auto bytes = static_cast<std::size_t>(count * clusterBytes_);
    const READREPORT report = volume_.ReadSectors(std::span(raw).subspan(filled, bytes), ClusterSector(lcn));
    piece.unreadBytes += report.UnreadBytes();
    filled += bytes;
  }
  raw.resize(filled);
  const auto coveredBytes = static_cast<std::size_t>(covered * clusterBytes_);
  if (raw.empty()) return Bounded(ZeroPiece(coveredBytes));
  const bool cutShort = covered < unitClusters;
  if (sparse || (cutShort && ChunksFit(raw))) {
    std::vector<std::uint8_t> expanded(unitBytes);
    const std::size_t produced = DecompressLznt1(raw, expanded);
    expanded.resize(sparse ? coveredBytes : produced);
    // Decompressed data that met an unreadable cluster cannot be trusted anywhere.
    if (piece.unreadBytes != 0) piece.unreadBytes = expanded.size();
    piece.bytes = std::move(expanded);
  } else {
    piece.bytes = std::move(raw);
  }
  piece.length = piece.bytes.size();
  if (piece.length == 0) return std::nullopt;
  piece.unreadBytes = std::min(piece.unreadBytes, piece.length);
  return Bounded(std::move(piece));
}

}  // namespace

std::unique_ptr<ItemStream> OpenNtfsStream(const Volume& volume, const NODE& item) {
  return std::make_unique<NtfsStream>(volume, item);
}
