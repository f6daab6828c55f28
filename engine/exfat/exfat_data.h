#pragma once
// Where the data of an exFAT file lies, reading it as a stream, and judging
// whether a deleted file's data is still untouched.
//
// A NoFatChain file is one run of clusters from its first: exact, whatever
// the FAT holds now. A file with a FAT chain is read along the chain while
// the chain still spans the file and its clusters are free (deleting a file
// on some systems clears its chain, on others leaves it); otherwise it is
// read as its first cluster, what is left of its chain, and the clusters
// after them that the allocation bitmap marks free (see PlanFreeClusters),
// which is right for every file written in one piece and for files that grew
// beside others. Bytes past ValidDataLength were never written and read as
// zeros; bytes the clusters found do not reach are unread.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/exfat/exfat_volume.h"
#include "engine/scan/cluster_allocation.h"
#include "engine/scan/data_intact.h"
#include "engine/scan/item_stream.h"
#include "engine/volume/node.h"

struct EXFATFILEDATA {
  std::uint32_t firstCluster = 0;
  std::uint64_t dataLength = 0;
  std::uint64_t validDataLength = 0;
  bool noFatChain = false;
  bool deleted = true;
  bool entryUnreadable = false;  // the Stream Extension could not be read: the rest is a guess
};

// The file data of an item of the scan, from the Stream Extension its
// location names; from the item alone (a FAT chain, all bytes valid) when
// that entry no longer names the item's first cluster and size.
EXFATFILEDATA ExfatFileDataOf(EXFATVOLUME& volume, const NODE& node);

enum class ExfatDataPath {
  Empty,       // no bytes to read
  NoFatChain,  // the one run the entry names
  Chain,       // the FAT chain, whole and free
  FreeClusters,  // the first cluster and the free ones after it, the chain being gone or taken
};

// The allocation bitmap as allocation records.
class ExfatAllocation final : public ClusterAllocation {
 public:
  explicit ExfatAllocation(EXFATVOLUME& volume) : volume_(volume) {}
  std::uint32_t FirstCluster() const override;
  std::uint32_t ClusterLimit() const override;
  std::optional<bool> InUse(std::uint32_t cluster) override { return volume_.ClusterInUse(cluster); }

 private:
  EXFATVOLUME& volume_;
};

struct EXFATEXTENT {
  std::uint64_t volumeOffset = 0;
  std::uint64_t length = 0;
};

struct EXFATDATAPLAN {
  ExfatDataPath path = ExfatDataPath::Empty;
  CLUSTERPLAN clusters;              // the clusters the extents lie in
  std::vector<EXFATEXTENT> extents;  // in file order, together the file's first stored bytes
  std::uint64_t size = 0;            // the file's length
  std::uint64_t storedBytes = 0;     // bytes the extents hold: <= min(validDataLength, size)
  std::uint64_t unreadBytes = 0;     // stored bytes the clusters found do not reach
};

EXFATDATAPLAN PlanExfatData(EXFATVOLUME& volume, const EXFATFILEDATA& data);

// The plan as pieces of the volume's device: sectors in the volume's sector
// size, then zeros from the end of the stored bytes to the file's size (the
// first unreadBytes of them counted as unread).
std::vector<DATAPIECE> ExfatDataPieces(const EXFATVOLUME& volume, const EXFATDATAPLAN& plan);

// How the plan reads the file, in words: "" for a file with nothing to read.
const char* ExfatDataPathText(ExfatDataPath path);

// Judges a deleted file from the allocation bitmap over the clusters the
// extraction reads (JudgeClusterPlan); not judged for live or empty files.
DataIntactness JudgeExfatData(EXFATVOLUME& volume, const EXFATFILEDATA& data);
