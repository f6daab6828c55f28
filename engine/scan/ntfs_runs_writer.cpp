// Writing NTFS data along its runs.
//
// Plain data: each run is copied in reads of up to kCopyStep bytes; a sparse
// run (lcn 0) stands for zeros of its full length.
//
// Compressed data is cut into units of 2^exponent clusters, each standing for
// exactly that many clusters of the file:
//   - every cluster of the unit on disk: the unit is stored as it is;
//   - no cluster on disk: the unit is all zeros;
//   - some on disk, the rest sparse: the clusters on disk hold LZNT1 chunks,
//     decompressed to the unit's length (what they do not produce is zeros).
// A last unit cut short by the end of the runs is decompressed when its chunk
// headers fit in the bytes present and stored as it is otherwise. The output
// is cut at the item's size by ItemOutput.
#include <algorithm>
#include <vector>

#include "engine/scan/file_writers.h"
#include "engine/scan/lznt1.h"
#include "engine/volume/engine_state.h"
#include "engine/volume/sector_source.h"

namespace {

std::uint64_t ClusterBytes() {
  return std::uint64_t{engine.volumeInfo.bytesPerSector} * engine.volumeInfo.sectorsPerCluster;
}

std::uint64_t ClusterSector(std::int64_t lcn) {
  const VOLUMEINFO& v = engine.volumeInfo;
  return v.volumeStartSector + static_cast<std::uint64_t>(lcn) * v.sectorsPerCluster;
}

// A damaged run may point before the volume; it is treated like a sparse one.
bool IsOnDisk(std::int64_t lcn) { return lcn > 0; }

// Hands out the clusters of a run list in order, a stretch at a time.
class RunCursor {
 public:
  explicit RunCursor(const RUN* runs) : run_(runs) { SkipEmpty(); }
  bool AtEnd() const { return run_ == nullptr; }
  // Up to maxClusters clusters of the current run: its lcn at that point
  // (0 when sparse) and how many clusters were taken.
  std::pair<std::int64_t, std::uint32_t> Take(std::uint32_t maxClusters) {
    std::uint32_t count = std::min(maxClusters, run_->clusterCount - used_);
    std::int64_t lcn = IsOnDisk(run_->lcn) ? run_->lcn + used_ : 0;
    used_ += count;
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

struct UnitBuffers {
  std::vector<std::uint8_t> raw;       // the unit's clusters on disk, in order
  std::vector<std::uint8_t> expanded;  // the unit decompressed
};

// Reads one unit's clusters from the cursor. Returns the clusters the unit
// covers; raw then holds the bytes of those on disk, and sparse tells
// whether any of the covered clusters was sparse.
std::uint32_t GatherUnit(RunCursor& cursor, std::uint32_t unitClusters, UnitBuffers& buffers, bool& sparse) {
  const std::uint64_t clusterBytes = ClusterBytes();
  std::uint32_t covered = 0;
  std::size_t filled = 0;
  sparse = false;
  while (covered < unitClusters && !cursor.AtEnd()) {
    auto [lcn, count] = cursor.Take(unitClusters - covered);
    covered += count;
    if (lcn == 0) {
      sparse = true;
      continue;
    }
    auto bytes = static_cast<std::uint32_t>(count * clusterBytes);
    ReadSectors(buffers.raw.data() + filled, bytes, ClusterSector(lcn));
    filled += bytes;
  }
  buffers.raw.resize(filled);
  return covered;
}

}  // namespace

int WriteRuns(const NODE&, ItemOutput& out, const RUN* runs) {
  const std::uint64_t clusterBytes = ClusterBytes();
  for (const RUN* run = runs; run != nullptr && !out.Full(); run = run->next) {
    std::uint64_t bytes = run->clusterCount * clusterBytes;
    if (IsOnDisk(run->lcn)) {
      CopySectors(out, ClusterSector(run->lcn), bytes);
    } else {
      out.PutZeros(bytes);
    }
  }
  return 1;
}

int WriteCompressedRuns(const NODE& node, ItemOutput& out, const RUN* runs, std::uint32_t exponent) {
  const std::uint64_t clusterBytes = ClusterBytes();
  // NTFS itself uses units of 16 clusters; a wild exponent from a damaged
  // record would ask for gigabytes, so such data is copied as plain runs.
  constexpr std::uint64_t kLargestUnit = 16u << 20;
  if (exponent >= 16 || (clusterBytes << exponent) > kLargestUnit) return WriteRuns(node, out, runs);
  const std::uint32_t unitClusters = 1u << exponent;
  const std::size_t unitBytes = static_cast<std::size_t>(clusterBytes << exponent);
  UnitBuffers buffers{std::vector<std::uint8_t>(unitBytes), std::vector<std::uint8_t>(unitBytes)};
  RunCursor cursor(runs);
  while (!cursor.AtEnd() && !out.Full()) {
    buffers.raw.resize(unitBytes);
    bool sparse = false;
    std::uint32_t covered = GatherUnit(cursor, unitClusters, buffers, sparse);
    std::size_t coveredBytes = static_cast<std::size_t>(covered * clusterBytes);
    bool cutShort = covered < unitClusters;
    if (buffers.raw.empty()) {
      out.PutZeros(coveredBytes);
    } else if (sparse || (cutShort && ChunksFit(buffers.raw))) {
      std::fill(buffers.expanded.begin(), buffers.expanded.end(), 0);
      std::size_t produced = DecompressLznt1(buffers.raw, buffers.expanded);
      out.Put(std::span(buffers.expanded).first(sparse ? coveredBytes : produced));
    } else {
      out.Put(buffers.raw);
    }
  }
  return 1;
}
