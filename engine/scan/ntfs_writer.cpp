// NTFS files: each location names a record and the data attribute in it that
// holds one piece of the stream. A resident piece is the data itself. The
// non-resident pieces (more than one when the file's attributes continue in
// further records through an attribute list) are joined into one run list in
// stream order, with any gap between pieces as a sparse run, and written in one
// go, so compression units that span two pieces still decompress whole.
#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

#include "engine/scan/attribute_walk.h"
#include "engine/scan/file_writers.h"
#include "engine/scan/ntfs_layout.h"
#include "engine/scan/ntfs_record.h"
#include "engine/scan/run_list.h"
#include "engine/volume/engine_state.h"
#include "engine/volume/sector_source.h"

namespace {

// Owns a run list for the length of one file, however the writing ends.
struct RunListHolder {
  RUN* head = nullptr;
  RUN** tail = &head;
  ~RunListHolder() { FreeRunList(&head); }
  void Append(RUN* runs) {
    *tail = runs;
    while (*tail != nullptr) tail = &(*tail)->next;
  }
};

// The non-resident pieces of one stream, joined.
struct JoinedStream {
  RunListHolder runs;
  std::uint64_t nextVcn = 0;     // first cluster not yet covered by runs
  std::uint64_t neededVcns = 0;  // clusters that hold the item's size, rounded up to a unit
  bool seenFirstPiece = false;
  bool compressed = false;
  std::uint32_t exponent = 0;
};

std::uint64_t ClusterBytes() {
  return std::uint64_t{engine.volumeInfo.bytesPerSector} * engine.volumeInfo.sectorsPerCluster;
}

// The first data attribute at or after offset, or nothing.
std::optional<ATTRIBUTEVIEW> DataAttributeFrom(ByteSpan record, std::size_t offset) {
  AttributeWalk walk(record, offset);
  while (std::optional<ATTRIBUTEVIEW> attribute = walk.Next()) {
    if (attribute->type == ATTR_DATA) return attribute;
  }
  return std::nullopt;
}

void AppendSparse(JoinedStream& stream, std::uint64_t clusters) {
  while (clusters > 0) {
    auto count = static_cast<std::uint32_t>(std::min<std::uint64_t>(clusters, std::numeric_limits<std::uint32_t>::max()));
    stream.runs.Append(new RUN{count, 0, nullptr});
    clusters -= count;
  }
}

std::uint64_t ClustersIn(const RUN* runs) {
  std::uint64_t clusters = 0;
  for (const RUN* run = runs; run != nullptr; run = run->next) clusters += run->clusterCount;
  return clusters;
}

// Adds one non-resident piece at its place in the stream. The piece that
// starts the stream fixes compression and the initialized size; pieces that
// overlap what is there, or lie wholly beyond the size, are left out.
void AddPiece(JoinedStream& stream, const ATTRIBUTEVIEW& attribute, const NODE& node, ItemOutput& out) {
  std::uint64_t start = StartingVcn(attribute);
  if (start == 0 && !stream.seenFirstPiece) {
    stream.seenFirstPiece = true;
    std::uint16_t unit = CompressionUnit(attribute);
    stream.compressed = (AttributeFlags(attribute) & ATTRIBUTE_COMPRESSED) != 0 && unit != 0;
    stream.exponent = unit;
    out.ZeroFrom(Le64(attribute.bytes, offsetof(NONRESIDENTATTRIBUTE, initializedSize)));
    std::uint64_t unitClusters = stream.compressed && unit < 16 ? (std::uint64_t{1} << unit) : 1;
    std::uint64_t clusters = (node.size + ClusterBytes() - 1) / ClusterBytes();
    stream.neededVcns = (clusters + unitClusters - 1) / unitClusters * unitClusters;
  }
  if (!stream.seenFirstPiece || start < stream.nextVcn || start >= stream.neededVcns) return;
  std::optional<std::size_t> runOffset = RunListOffset(attribute);
  if (!runOffset) return;
  RUN* decoded = nullptr;
  DecodeRunList(attribute.bytes, *runOffset, &decoded);
  AppendSparse(stream, start - stream.nextVcn);
  stream.nextVcn = start + ClustersIn(decoded);
  stream.runs.Append(decoded);
}

}  // namespace

int WriteNtfsFile(const NODE& node, ItemOutput& out) {
  if (ClusterBytes() == 0) return 1;
  std::vector<std::uint8_t> record(FileRecordBytes());
  JoinedStream stream;
  for (const LOCATION* location = node.locations; location != nullptr; location = location->next) {
    ReadSectors(record.data(), static_cast<std::uint32_t>(record.size()), location->firstSector);
    if (!CheckFileRecord(record)) break;
    std::optional<ATTRIBUTEVIEW> attribute = DataAttributeFrom(record, location->attributeOffset);
    if (!attribute) break;
    if (IsNonResident(*attribute)) {
      AddPiece(stream, *attribute, node, out);
    } else if (std::optional<ByteSpan> value = ResidentValue(*attribute)) {
      out.Put(*value);
    }
  }
  if (stream.runs.head != nullptr) {
    if (stream.compressed) {
      WriteCompressedRuns(node, out, stream.runs.head, stream.exponent);
    } else {
      WriteRuns(node, out, stream.runs.head);
    }
  }
  out.PadToSize();
  return 1;
}
