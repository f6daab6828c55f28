// The walk over an exFAT volume's folders runs depth first from the root with
// its own stack, so however deep a folder tree is it cannot exhaust the call
// stack. Each cluster is read as directory contents once: a folder whose
// first cluster was read already (a cycle a damaged directory can make) is
// left empty, and a directory stops where it runs into a cluster read
// before. Every directory is bounded by its DataLength and by the format's
// largest directory.
//
// A live directory is read along its FAT chain, or as its one run of
// clusters when NoFatChain is set. A deleted folder is read only from
// clusters that are free: its own run when NoFatChain is set, its FAT chain
// when it survived deletion, and otherwise from its first cluster on, where
// each further cluster is searched for as on FAT (also past the clusters its
// DataLength names, which writers shrink as entries go): writers hand out clusters
// in rising order, so the directory went on in the first free cluster after
// the data of the files written so far that reads as directory entries. The
// search passes over clusters in use and file data, and stops at a cluster
// read as another directory, another folder's first cluster, or one whose
// sets repeat a name this directory holds.
#include "engine/exfat/exfat_scan.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/exfat/exfat_directory.h"
#include "engine/exfat/exfat_layout.h"
#include "engine/volume/item_tree.h"

namespace {

constexpr std::uint64_t kMaxDirectoryBytes = 256ULL << 20;
// How far ahead the search for a deleted folder's next cluster looks.
constexpr std::uint32_t kProbeClusters = 4096;

struct FOLDERDATA {
  std::uint32_t firstCluster = 0;
  std::uint64_t dataLength = 0;  // the root, whose length only its chain gives, has the largest
  bool noFatChain = false;
};

struct WALKFRAME {
  NODE* folder;
  NODE* nextChild;  // the child to visit next, in chain order
};

class ExfatWalk {
 public:
  ExfatWalk(EXFATVOLUME& volume, const ExfatProgress& progress) : volume_(volume), progress_(progress) {}

  bool Run(NODE* root);

 private:
  void Enter(NODE* folder);
  void ReadDirectory(NODE* folder, const FOLDERDATA& data);
  void ReadLive(const FOLDERDATA& data, std::uint64_t maxClusters, EXFATDIRECTORYPARSE& parse);
  void ReadDeleted(NODE* folder, const FOLDERDATA& data, std::uint64_t ownClusters, EXFATDIRECTORYPARSE& parse);
  bool FeedCluster(std::uint32_t cluster, EXFATDIRECTORYPARSE& parse);
  bool IsFree(std::uint32_t cluster) { return volume_.ClusterInUse(cluster) != true; }
  std::uint32_t NextScattered(std::uint32_t start, const NODE* folder, const EXFATDIRECTORYPARSE& parse);
  void AddSet(NODE* folder, const EXFATENTRYSET& set, std::uint64_t streamOffset);

  EXFATVOLUME& volume_;
  const ExfatProgress& progress_;
  std::vector<WALKFRAME> stack_;
  std::unordered_set<std::uint32_t> readClusters_;         // clusters read as directory contents
  std::unordered_set<std::uint32_t> folderStarts_;         // first clusters of the folders met
  std::unordered_map<const NODE*, FOLDERDATA> folderData_;  // folders found, not yet entered
  std::vector<std::uint8_t> buffer_;
  std::uint64_t done_ = 0;
  std::uint64_t total_ = 0;
};

void ExfatWalk::AddSet(NODE* folder, const EXFATENTRYSET& set, std::uint64_t streamOffset) {
  const EXFATGEOMETRY& g = volume_.Geometry();
  const bool empty = set.firstCluster == 0 && set.dataLength == 0;
  if (!empty && !g.IsHeapCluster(set.firstCluster)) return;  // nothing of it can be found
  const bool deleted = set.deleted || !folder->IsLive();      // everything in a deleted folder is
  if (set.IsFolder() ? empty : !deleted) return;
  NODE* item = NewNode();
  SetNodeName(*item, set.name);
  item->id = set.firstCluster;
  item->parentId = folder->id;
  item->size = set.IsFolder() ? 0 : set.dataLength;
  item->creationDate = set.created.DosDate();
  item->accessDate = set.accessed.DosDate();
  item->modified = set.modified.FileTime();
  item->flags = static_cast<std::uint8_t>((set.IsFolder() ? NODE_FOLDER : 0) | (deleted ? 0 : NODE_LIVE));
  if (set.IsFolder()) {
    folderData_[item] = {set.firstCluster, set.dataLength, set.noFatChain};
    folderStarts_.insert(set.firstCluster);
  } else {
    const std::uint64_t onDevice = volume_.VolumeOffset() + streamOffset;
    const auto within = static_cast<std::uint16_t>(onDevice & (g.BytesPerSector() - 1));
    AddLocation(item, onDevice >> g.bytesPerSectorShift, within);
    ++total_;
  }
  LinkChild(folder, item);
}

bool ExfatWalk::FeedCluster(std::uint32_t cluster, EXFATDIRECTORYPARSE& parse) {
  if (!readClusters_.insert(cluster).second) return false;
  if (volume_.ReadCluster(cluster, buffer_) != 0) return false;
  return parse.Feed(buffer_, volume_.Geometry().ClusterOffset(cluster));
}

void ExfatWalk::ReadLive(const FOLDERDATA& data, std::uint64_t maxClusters, EXFATDIRECTORYPARSE& parse) {
  if (data.noFatChain) {
    const std::uint64_t end = std::min(data.firstCluster + maxClusters, volume_.Geometry().ClusterLimit());
    for (std::uint64_t c = data.firstCluster; c < end; ++c) {
      if (!FeedCluster(static_cast<std::uint32_t>(c), parse)) return;
    }
    return;
  }
  for (std::uint32_t c : ExfatChain(volume_, data.firstCluster, maxClusters)) {
    if (!FeedCluster(c, parse)) return;
  }
}

// Raises end to the cluster after the data of each child of folder listed
// before seen (children are linked in front); seen moves to the first child.
void RaiseDataEnd(const NODE* folder, const NODE*& seen, std::uint64_t& end, std::uint32_t clusterBytes) {
  for (const NODE* child = folder->child; child != nullptr && child != seen; child = child->next) {
    if (child->id == 0) continue;
    const std::uint64_t dataClusters = (child->size + clusterBytes - 1) / clusterBytes;
    end = std::max(end, child->id + (child->IsFolder() ? 1 : std::max<std::uint64_t>(dataClusters, 1)));
  }
  seen = folder->child;
}

std::uint32_t ExfatWalk::NextScattered(std::uint32_t start, const NODE* folder, const EXFATDIRECTORYPARSE& parse) {
  const std::uint64_t limit = std::min<std::uint64_t>(std::uint64_t{start} + kProbeClusters, volume_.Geometry().ClusterLimit());
  for (std::uint64_t c = start; c < limit; ++c) {
    const auto cluster = static_cast<std::uint32_t>(c);
    if (!IsFree(cluster)) continue;
    if (readClusters_.count(cluster) != 0) return 0;
    if (folderStarts_.count(cluster) != 0) {
      // A subfolder of this one was made between its files; any other start is a stranger's.
      bool child = false;
      for (const NODE* n = folder->child; n != nullptr && !child; n = n->next) child = n->IsFolder() && n->id == cluster;
      if (child) continue;
      return 0;
    }
    // Probes land in free space the scan would otherwise never read: a bad sector there is passed over.
    if (volume_.ReadCluster(cluster, buffer_, true) != 0 || !LooksLikeExfatEntries(buffer_)) continue;
    return parse.RepeatsName(buffer_) ? 0 : cluster;
  }
  return 0;
}

void ExfatWalk::ReadDeleted(NODE* folder, const FOLDERDATA& data, std::uint64_t ownClusters,
                            EXFATDIRECTORYPARSE& parse) {
  const EXFATGEOMETRY& g = volume_.Geometry();
  if (!IsFree(data.firstCluster)) return;  // the cluster is another item's now
  std::vector<std::uint32_t> clusters;
  if (data.noFatChain) {
    for (std::uint64_t c = data.firstCluster; c < g.ClusterLimit() && clusters.size() < ownClusters; ++c) {
      clusters.push_back(static_cast<std::uint32_t>(c));
    }
  } else {
    clusters = ExfatChain(volume_, data.firstCluster, ownClusters);
    if (clusters.size() != ownClusters) clusters.resize(1);  // the chain did not survive
  }
  std::uint32_t last = 0;
  for (std::uint32_t c : clusters) {
    if (!IsFree(c) || !FeedCluster(c, parse)) return;
    last = c;
  }
  // Writers shrink a directory as its entries are deleted, so its length may
  // no longer cover clusters that still hold its deleted sets: the search goes
  // on while the last cluster read was full of entries.
  const std::uint64_t maxClusters = kMaxDirectoryBytes / g.ClusterBytes();
  const NODE* seen = nullptr;
  std::uint64_t dataEnd = 0;
  for (std::uint64_t read = clusters.size(); read < maxClusters && !parse.Ended(); ++read) {
    RaiseDataEnd(folder, seen, dataEnd, g.ClusterBytes());
    const std::uint64_t start = std::max<std::uint64_t>(last + 1ULL, dataEnd);
    if (start >= g.ClusterLimit()) return;
    const std::uint32_t next = NextScattered(static_cast<std::uint32_t>(start), folder, parse);
    if (next == 0 || !FeedCluster(next, parse)) return;
    last = next;  // each cluster found lies above the last, so the search ends
  }
}

void ExfatWalk::ReadDirectory(NODE* folder, const FOLDERDATA& data) {
  const std::uint32_t clusterBytes = volume_.Geometry().ClusterBytes();
  const std::uint64_t maxClusters = (std::min(data.dataLength, kMaxDirectoryBytes) + clusterBytes - 1) / clusterBytes;
  if (!volume_.Geometry().IsHeapCluster(data.firstCluster) || readClusters_.count(data.firstCluster) != 0) return;
  EXFATDIRECTORYPARSE parse(volume_.Upcase(), [this, folder](const EXFATENTRYSET& set, std::uint64_t offset) {
    AddSet(folder, set, offset);
  });
  if (folder->IsLive()) {
    ReadLive(data, maxClusters, parse);
  } else {
    ReadDeleted(folder, data, maxClusters, parse);
  }
  parse.Finish();
}

void ExfatWalk::Enter(NODE* folder) {
  const auto found = folderData_.find(folder);
  if (found != folderData_.end()) {
    const FOLDERDATA data = found->second;
    folderData_.erase(found);
    ReadDirectory(folder, data);
  }
  stack_.push_back({folder, folder->child});
}

bool ExfatWalk::Run(NODE* root) {
  const EXFATGEOMETRY& g = volume_.Geometry();
  buffer_.resize(g.ClusterBytes());
  folderData_[root] = {g.rootCluster, kMaxDirectoryBytes, false};
  folderStarts_.insert(g.rootCluster);
  Enter(root);
  while (!stack_.empty()) {
    NODE* child = stack_.back().nextChild;
    if (child == nullptr) {
      stack_.pop_back();
      continue;
    }
    stack_.back().nextChild = child->next;
    if (progress_ && !progress_(done_, total_)) return false;
    if (child->IsFolder()) {
      Enter(child);
    } else {
      ++done_;
    }
  }
  return true;
}

}  // namespace

bool ScanExfatVolume(EXFATVOLUME& volume, NODE* root, const ExfatProgress& progress) {
  ExfatWalk walk(volume, progress);
  return walk.Run(root);
}

std::optional<std::uint64_t> ExfatStreamOffset(const LOCATION& location, const EXFATVOLUME& volume) {
  const std::uint8_t shift = volume.Geometry().bytesPerSectorShift;
  if (location.firstSector > (~0ULL >> shift)) return std::nullopt;
  const std::uint64_t onDevice = (location.firstSector << shift) + location.attributeOffset;
  if (onDevice < volume.VolumeOffset()) return std::nullopt;
  return onDevice - volume.VolumeOffset();
}
