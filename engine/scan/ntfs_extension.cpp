#include "engine/scan/ntfs_extension.h"

#include <algorithm>
#include <optional>
#include <span>
#include <tuple>

#include "engine/scan/attribute_walk.h"
#include "engine/scan/ntfs_layout.h"
#include "engine/scan/ntfs_record.h"
#include "engine/scan/ntfs_scan.h"
#include "engine/scan/run_list.h"

namespace {

constexpr std::uint64_t kLastVcn = ~std::uint64_t{0};

// Clusters first to last of a stream, both included.
struct VCNRANGE {
  std::uint64_t first = 0;
  std::uint64_t last = 0;
};

// One piece of a stream: the clusters it holds and where its attribute lies.
struct EXTENT {
  VCNRANGE vcns;
  LOCATION* location = nullptr;  // the stream's own location; null for a piece found in a freed record
  std::uint64_t sector = 0;      // a found piece's record
  std::uint16_t offset = 0;      // and its attribute within it
};

// A stream as its locations describe it.
struct STREAMSHAPE {
  NODE* stream = nullptr;
  std::vector<std::uint8_t> name;  // the data attribute's name as stored
  std::uint64_t allocatedClusters = 0;
  std::vector<EXTENT> extents;  // one per location, in location order
  std::vector<VCNRANGE> gaps;   // clusters below allocatedClusters no extent holds, in order
  std::vector<EXTENT> found;    // pieces of freed extension records that lie inside a gap
};

bool SameKey(const STREAMTOSTITCH& a, const STREAMTOSTITCH& b) {
  return a.baseRecord == b.baseRecord && a.baseSequence == b.baseSequence;
}

bool ExtensionLess(const FREEDEXTENSION& a, const FREEDEXTENSION& b) {
  return std::tie(a.baseRecord, a.baseSequence, a.record) < std::tie(b.baseRecord, b.baseSequence, b.record);
}

// The clusters below allocated that no range holds.
std::vector<VCNRANGE> Gaps(std::vector<VCNRANGE> held, std::uint64_t allocated) {
  std::sort(held.begin(), held.end(), [](const VCNRANGE& a, const VCNRANGE& b) { return a.first < b.first; });
  std::vector<VCNRANGE> gaps;
  std::uint64_t next = 0;  // first cluster not known to be held
  for (const VCNRANGE& range : held) {
    if (next >= allocated) break;
    if (range.first > next) gaps.push_back({next, std::min(range.first, allocated) - 1});
    if (range.last == kLastVcn) return gaps;
    next = std::max(next, range.last + 1);
  }
  if (next < allocated) gaps.push_back({next, allocated - 1});
  return gaps;
}

// Reads the record at sector into record; false when it cannot be read or checked.
bool ReadCheckedRecord(const Volume& volume, std::span<std::uint8_t> record, std::uint64_t sector,
                       READREPORT& unread) {
  const READREPORT report = volume.ReadSectors(record, sector);
  unread.Append(report);
  return report.Clean() && CheckFileRecord(record) == 1;
}

// The pieces a stream's locations name; nothing when a location cannot be
// read, when the stream is resident, or when no piece starts it.
std::optional<STREAMSHAPE> ReadShape(const Volume& volume, NODE& stream, std::span<std::uint8_t> record,
                                     READREPORT& unread) {
  STREAMSHAPE shape;
  shape.stream = &stream;
  bool started = false;
  for (LOCATION* location = stream.locations; location != nullptr; location = location->next) {
    if (!ReadCheckedRecord(volume, record, location->firstSector, unread)) return std::nullopt;
    const std::optional<ATTRIBUTEVIEW> attribute = DataAttributeFrom(record, location->attributeOffset);
    if (!attribute || !IsNonResident(*attribute)) return std::nullopt;
    const VCNRANGE vcns{StartingVcn(*attribute), LastVcn(*attribute)};
    if (vcns.first == 0 && !started) {
      const std::optional<ByteSpan> name = AttributeName(*attribute);
      if (!name) return std::nullopt;
      shape.name.assign(name->begin(), name->end());
      shape.allocatedClusters = AllocatedSize(*attribute) / volume.Geometry().ClusterBytes();
      started = true;
    }
    shape.extents.push_back({vcns, location});
  }
  if (!started) return std::nullopt;
  std::vector<VCNRANGE> held;
  for (const EXTENT& extent : shape.extents) {
    if (extent.vcns.first <= extent.vcns.last) held.push_back(extent.vcns);
  }
  shape.gaps = Gaps(std::move(held), shape.allocatedClusters);
  return shape;
}

std::uint64_t ClustersOfRuns(const ATTRIBUTEVIEW& attribute) {
  const std::optional<std::size_t> runOffset = RunListOffset(attribute);
  if (!runOffset) return 0;
  RUN* runs = nullptr;
  DecodeRunList(attribute.bytes, *runOffset, &runs);
  std::uint64_t clusters = 0;
  for (const RUN* run = runs; run != nullptr; run = run->next) clusters += run->clusterCount;
  FreeRunList(&runs);
  return clusters;
}

// The clusters a piece of a freed record holds, when it belongs to shape's
// attribute and lies wholly inside one of its gaps with runs that fill
// exactly its range.
std::optional<VCNRANGE> FittingPiece(const STREAMSHAPE& shape, const ATTRIBUTEVIEW& attribute) {
  if (attribute.type != ATTR_DATA || !IsNonResident(attribute)) return std::nullopt;
  const std::optional<ByteSpan> name = AttributeName(attribute);
  if (!name || !std::equal(name->begin(), name->end(), shape.name.begin(), shape.name.end())) return std::nullopt;
  const VCNRANGE vcns{StartingVcn(attribute), LastVcn(attribute)};
  if (vcns.first > vcns.last || vcns.last >= shape.allocatedClusters) return std::nullopt;
  const bool inGap = std::any_of(shape.gaps.begin(), shape.gaps.end(), [&](const VCNRANGE& gap) {
    return gap.first <= vcns.first && vcns.last <= gap.last;
  });
  if (!inGap || ClustersOfRuns(attribute) != vcns.last - vcns.first + 1) return std::nullopt;
  return vcns;
}

// Offers every data attribute of a checked freed extension record to the shapes.
void OfferPieces(ByteSpan record, std::uint64_t sector, std::vector<STREAMSHAPE>& shapes) {
  AttributeWalk walk(record);
  while (std::optional<ATTRIBUTEVIEW> attribute = walk.Next()) {
    for (STREAMSHAPE& shape : shapes) {
      if (std::optional<VCNRANGE> vcns = FittingPiece(shape, *attribute)) {
        shape.found.push_back({*vcns, nullptr, sector, static_cast<std::uint16_t>(attribute->offset)});
      }
    }
  }
}

// Drops every found piece that overlaps another one: two candidates for the
// same clusters leave no way to tell which holds the file's data.
void DropOverlapping(std::vector<EXTENT>& found) {
  std::sort(found.begin(), found.end(), [](const EXTENT& a, const EXTENT& b) { return a.vcns.first < b.vcns.first; });
  std::vector<bool> overlaps(found.size(), false);
  std::uint64_t reachBefore = 0;  // the last cluster the pieces before reach, once there are any
  for (std::size_t i = 0; i < found.size(); ++i) {
    const bool withEarlier = i > 0 && found[i].vcns.first <= reachBefore;
    const bool withNext = i + 1 < found.size() && found[i + 1].vcns.first <= found[i].vcns.last;
    overlaps[i] = withEarlier || withNext;
    reachBefore = i == 0 ? found[i].vcns.last : std::max(reachBefore, found[i].vcns.last);
  }
  std::vector<EXTENT> kept;
  for (std::size_t i = 0; i < found.size(); ++i) {
    if (!overlaps[i]) kept.push_back(found[i]);
  }
  found = std::move(kept);
}

// Adds the pieces found as locations and puts all locations in stream order.
void TakeFound(STREAMSHAPE& shape) {
  DropOverlapping(shape.found);
  if (shape.found.empty()) return;
  std::vector<std::pair<std::uint64_t, LOCATION*>> ordered;
  for (const EXTENT& extent : shape.extents) ordered.emplace_back(extent.vcns.first, extent.location);
  for (const EXTENT& extent : shape.found) {
    ordered.emplace_back(extent.vcns.first, new LOCATION{extent.sector, nullptr, extent.offset});
  }
  std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (std::size_t i = 0; i + 1 < ordered.size(); ++i) ordered[i].second->next = ordered[i + 1].second;
  ordered.back().second->next = nullptr;
  shape.stream->locations = ordered.front().second;
}

// The streams of one deleted file and the freed extension records naming its base record.
void StitchFile(const Volume& volume, std::span<const STREAMTOSTITCH> streams,
                std::span<const FREEDEXTENSION> extensions, std::span<std::uint8_t> record, READREPORT& unread) {
  std::vector<STREAMSHAPE> shapes;
  for (const STREAMTOSTITCH& stream : streams) {
    std::optional<STREAMSHAPE> shape = ReadShape(volume, *stream.stream, record, unread);
    if (shape && !shape->gaps.empty()) shapes.push_back(std::move(*shape));
  }
  if (shapes.empty()) return;
  const std::uint64_t base = (std::uint64_t{streams.front().baseSequence} << 48) | streams.front().baseRecord;
  for (const FREEDEXTENSION& extension : extensions) {
    const std::optional<std::uint64_t> sector = LocateRecord(volume, extension.record);
    if (!sector || !ReadCheckedRecord(volume, record, *sector, unread)) continue;
    // Checked again now its bytes are repaired: the walk read them unchecked.
    if ((RecordFlags(record) & RECORD_IN_USE) != 0 || BaseRecordReference(record) != base) continue;
    OfferPieces(record, *sector, shapes);
  }
  for (STREAMSHAPE& shape : shapes) TakeFound(shape);
}

// A data stream whose first piece holds fewer clusters than it has allocated.
bool HasShortStream(ByteSpan record, std::uint64_t clusterBytes) {
  if (clusterBytes == 0) return false;
  AttributeWalk walk(record);
  while (std::optional<ATTRIBUTEVIEW> attribute = walk.Next()) {
    if (attribute->type != ATTR_DATA || !IsNonResident(*attribute) || StartingVcn(*attribute) != 0) continue;
    const std::uint64_t clusters = AllocatedSize(*attribute) / clusterBytes;
    if (clusters != 0 && LastVcn(*attribute) < clusters - 1) return true;
  }
  return false;
}

}  // namespace

std::uint16_t SequenceBeforeFreeing(std::uint16_t sequence) {
  if (sequence == 0) return 0;
  return sequence == 1 ? 0xFFFF : static_cast<std::uint16_t>(sequence - 1);
}

void FreedExtensions::NoteExtension(ByteSpan record, std::uint32_t recordNumber) {
  if (Le32(record, offsetof(FILERECORDHEADER, signature)) != FILE_SIGNATURE) return;
  if ((RecordFlags(record) & RECORD_IN_USE) != 0) return;
  const std::uint64_t base = BaseRecordReference(record);
  const std::uint64_t baseRecord = base & 0xFFFF'FFFF'FFFFu;
  // Record numbers past 32 bits name no record this scan keeps.
  if (baseRecord > 0xFFFF'FFFFu) return;
  extensions_.push_back({static_cast<std::uint32_t>(baseRecord), recordNumber, static_cast<std::uint16_t>(base >> 48)});
}

void FreedExtensions::NoteDeletedFile(ByteSpan record, std::uint32_t recordNumber, NODE& first, bool listed,
                                      std::uint64_t clusterBytes) {
  if (!listed && !HasShortStream(record, clusterBytes)) return;
  const std::uint16_t sequence = SequenceBeforeFreeing(SequenceNumber(record));
  for (NODE* stream = &first; stream != nullptr; stream = stream->next) {
    streams_.push_back({stream, recordNumber, sequence});
  }
}

void FreedExtensions::Stitch(const Volume& volume, const OPERATION& operation, READREPORT& unread) {
  if (extensions_.empty() || streams_.empty()) return;
  std::sort(extensions_.begin(), extensions_.end(), ExtensionLess);
  std::vector<std::uint8_t> record(FileRecordBytes(volume.Geometry()));
  const std::span<const STREAMTOSTITCH> all(streams_);
  for (std::size_t i = 0; i < all.size() && operation.Running();) {
    std::size_t end = i + 1;
    while (end < all.size() && SameKey(all[i], all[end])) ++end;
    const FREEDEXTENSION key{all[i].baseRecord, 0, all[i].baseSequence};
    const auto [from, to] = std::equal_range(extensions_.begin(), extensions_.end(), key,
                                             [](const FREEDEXTENSION& a, const FREEDEXTENSION& b) {
                                               return std::tie(a.baseRecord, a.baseSequence) <
                                                      std::tie(b.baseRecord, b.baseSequence);
                                             });
    if (from != to) StitchFile(volume, all.subspan(i, end - i), std::span(from, to), record, unread);
    i = end;
  }
}
