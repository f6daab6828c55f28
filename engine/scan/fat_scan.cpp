// The walk over a FAT volume's folders. It runs depth first from the root,
// visiting each folder's children in chain order, with its own stack rather
// than the call stack, so a folder tree however deep cannot exhaust it. Each
// directory (named by its first cluster) is read once: a folder that leads
// back to one already read, as damage can make a directory do, is left empty,
// and a chain that runs into another directory's clusters stops there, so
// cycles end and no cluster is read as a directory twice, however the FAT and
// the directories are damaged.
#include "engine/scan/fat_scan.h"

#include <algorithm>
#include <vector>

#include "engine/scan/fat_chain.h"
#include "engine/scan/fat_directory.h"
#include "engine/scan/fat_names.h"
#include "engine/volume/item_tree.h"

namespace {

// FAT directories hold at most 65,536 entries; a chain that runs on beyond
// that is damage, and reading it would only add garbage.
constexpr std::uint64_t kMaxDirectoryBytes = 65536ULL * FAT_ENTRY_BYTES;

// What reading one directory needs: the volume, the clusters already read
// as directories in this scan, and where unreadable sectors are recorded.
struct DirectoryRead {
  const Volume& volume;
  const VOLUMEGEOMETRY& geometry;
  std::unordered_set<std::uint32_t>& readClusters;
  READREPORT& unread;

  // Reads count bytes at sector into buffer; a sector that cannot be read
  // reads as zeros, which end a directory there.
  void Read(std::vector<std::uint8_t>& buffer, std::uint64_t sector) const {
    unread.Append(volume.ReadSectors(buffer, sector));
  }
};

bool IsFixedRoot(const VOLUMEGEOMETRY& v, const NODE* folder) {
  return FatRootDirectorySectors(v) != 0 && folder->id == v.fatKind;
}

bool IsRoot(const VOLUMEGEOMETRY& v, const NODE* folder) { return folder->id == v.fatKind; }

void ReadFixedRoot(const DirectoryRead& read, NODE* folder) {
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(FatRootDirectorySectors(read.geometry)) *
                                   read.volume.SectorBytes());
  read.Read(buffer, read.geometry.dataSector);
  DIRECTORYPARSE parse(read.geometry);
  ParseDirectoryEntries(buffer, folder, parse);
}

// A subdirectory's first cluster opens with its "." and ".." entries; a
// cluster that does not is no longer this folder's. A deleted folder's
// cluster may since have become the first cluster of a folder elsewhere (or
// the folder was moved, leaving its old entry deleted behind): then ".."
// names another parent, and reading it would list that live folder's files
// as deleted ones here.
bool IsOwnFirstCluster(const VOLUMEGEOMETRY& v, ByteSpan cluster, const NODE* folder) {
  if (!Fits(cluster, 0, 2 * FAT_ENTRY_BYTES)) return false;
  ByteSpan dot = cluster.subspan(0, FAT_ENTRY_BYTES);
  ByteSpan dotDot = cluster.subspan(FAT_ENTRY_BYTES, FAT_ENTRY_BYTES);
  if (!HasDotName(dot, ".") || !HasDotName(dotDot, "..")) return false;
  if (folder->IsLive()) return true;
  const std::uint32_t parent = EntryFirstCluster(dotDot);
  // Folders in the root name cluster 0 as their parent.
  return parent == folder->parentId || (parent == 0 && folder->parentId == v.fatKind);
}

// The clusters of folder's directory and whether they follow its chain. A
// deleted folder's chain is cleared: its directory is then taken to run on
// through the free clusters after its first one, and each of those must
// still read as entries (guessed, not chained).
std::vector<std::uint32_t> DirectoryClusters(const DirectoryRead& read, const NODE* folder, bool& guessed) {
  std::vector<std::uint32_t> chain = BuildClusterChain(read.volume, folder->id, &read.unread);
  guessed = false;
  if (folder->IsLive() || chain.size() != 1) return chain;
  const auto maxClusters =
      static_cast<std::uint32_t>(kMaxDirectoryBytes / std::max<std::uint32_t>(FatClusterBytes(read.geometry), 1));
  std::vector<std::uint32_t> run = FreeClustersFrom(read.volume, folder->id, maxClusters, &read.unread);
  if (run.empty()) return chain;
  guessed = true;
  return run;
}

// A deleted folder's directory that filled its clusters went on in a
// cluster the writer took when the next entry was added, after that file's
// data had been given the first free clusters: writers hand out clusters in
// rising order, so the directory goes on in the first free cluster after the
// data of the files written so far that reads as directory entries. The
// search looks at most this many clusters ahead for each cluster found,
// reading one sector of each free one first.
constexpr std::uint32_t kProbeClusters = 4096;

// The highest cluster after the data of a child listed before seen (children
// are linked in front), raised into highest; seen moves to the first child.
void RaiseDataEnd(const VOLUMEGEOMETRY& v, const NODE* folder, const NODE*& seen, std::uint64_t& highest) {
  const std::uint64_t clusterBytes = std::max<std::uint32_t>(FatClusterBytes(v), 1);
  for (const NODE* child = folder->child; child != nullptr && child != seen; child = child->next) {
    const std::uint64_t dataClusters = (child->size + clusterBytes - 1) / clusterBytes;
    const std::uint64_t clusters = child->IsFolder() ? 1 : std::max<std::uint64_t>(dataClusters, 1);
    highest = std::max(highest, child->id + clusters);
  }
  seen = folder->child;
}

enum class Probe { Skip, Stop, Take };

// What the free cluster at cluster is to folder's directory, its first bytes
// in buffer: another folder's start or a cluster read as another directory
// ends the search (what lies beyond is no longer this folder's to claim);
// file data is passed over; a run of entries that repeats none of this
// directory's short names carries it on.
Probe JudgeProbe(const DirectoryRead& read, std::uint32_t cluster, std::vector<std::uint8_t>& buffer,
                 const NODE* folder, const DIRECTORYPARSE& parse) {
  if (read.readClusters.count(cluster) != 0) return Probe::Stop;
  // Probes land in free space the scan would otherwise never read; a sector
  // there that cannot be read is passed over, and not counted as lost: no
  // known item lay there.
  const std::uint32_t sectorBytes = read.volume.SectorBytes();
  const std::uint64_t sector = FatClusterToSector(read.geometry, cluster);
  if (!read.volume.ReadSectors(std::span(buffer).first(sectorBytes), sector, ReadEffort::Once).Clean()) {
    return Probe::Skip;
  }
  ByteSpan head(buffer.data(), sectorBytes);
  if (Fits(head, 0, 2 * FAT_ENTRY_BYTES) && HasDotName(head.subspan(0, FAT_ENTRY_BYTES), ".")) {
    // A subfolder of this one was made between its files; any other start is a stranger's.
    const bool child = EntryFirstCluster(head.subspan(FAT_ENTRY_BYTES, FAT_ENTRY_BYTES)) == folder->id;
    return child ? Probe::Skip : Probe::Stop;
  }
  if (!LooksLikeDirectoryContinuation(head)) return Probe::Skip;
  if (!read.volume.ReadSectors(buffer, sector, ReadEffort::Once).Clean()) return Probe::Skip;
  if (!LooksLikeDirectoryContinuation(buffer)) return Probe::Skip;
  return RepeatsShortName(buffer, parse) ? Probe::Stop : Probe::Take;
}

// The next cluster of folder's directory from start on, read into buffer, or
// 0. Clusters in use are passed over unread.
std::uint32_t NextScatteredCluster(const DirectoryRead& read, std::uint32_t start, std::vector<std::uint8_t>& buffer,
                                   const NODE* folder, const DIRECTORYPARSE& parse) {
  std::uint32_t cluster = start;
  for (std::uint32_t probed = 0; probed < kProbeClusters;) {
    const std::uint32_t free = FirstFreeClusterFrom(read.volume, cluster, kProbeClusters - probed);
    if (free == 0) return 0;
    probed += free - cluster + 1;
    cluster = free + 1;
    const Probe probe = JudgeProbe(read, free, buffer, folder, parse);
    if (probe == Probe::Stop) return 0;
    if (probe == Probe::Take) return free;
  }
  return 0;
}

// Reads on a deleted folder's directory whose last cluster read (last) was
// full of entries, cluster by cluster wherever each was put, while
// NextScatteredCluster finds one and the directory stays within its bound.
void FollowScatteredClusters(const DirectoryRead& read, NODE* folder, DIRECTORYPARSE& parse, std::uint32_t last,
                             std::uint64_t bytesRead) {
  const VOLUMEGEOMETRY& v = read.geometry;
  if (v.bytesPerSector == 0 || v.bytesPerSector > FatClusterBytes(v)) return;
  const NODE* seen = nullptr;
  std::uint64_t dataEnd = 0;
  std::vector<std::uint8_t> buffer(FatClusterBytes(v));
  while (bytesRead < kMaxDirectoryBytes) {
    RaiseDataEnd(v, folder, seen, dataEnd);
    const std::uint64_t start = std::max<std::uint64_t>(last + 1ULL, dataEnd);
    if (start >= FatClusterLimit(v)) return;
    const std::uint32_t next = NextScatteredCluster(read, static_cast<std::uint32_t>(start), buffer, folder, parse);
    if (next == 0) return;
    // Each cluster found lies above the last one, so the search ends.
    last = next;
    bytesRead += buffer.size();
    read.readClusters.insert(next);
    if (ParseDirectoryEntries(buffer, folder, parse) == 1) return;
  }
}

void ReadChainedDirectory(const DirectoryRead& read, NODE* folder) {
  const VOLUMEGEOMETRY& v = read.geometry;
  bool guessed = false;
  const std::vector<std::uint32_t> clusters = DirectoryClusters(read, folder, guessed);
  std::vector<std::uint8_t> buffer(FatClusterBytes(v));
  std::uint64_t bytesRead = 0;
  DIRECTORYPARSE parse(v);
  std::uint32_t last = 0;  // the last cluster parsed, while its entries ran to its end
  for (std::size_t i = 0; i < clusters.size() && bytesRead < kMaxDirectoryBytes; ++i) {
    const std::uint32_t cluster = clusters[i];
    if (read.readClusters.count(cluster) != 0) break;
    read.Read(buffer, FatClusterToSector(v, cluster));
    bytesRead += buffer.size();
    if (i == 0 && !IsRoot(v, folder) && !IsOwnFirstCluster(v, buffer, folder)) break;
    if (i > 0 && guessed && (!LooksLikeDirectoryContinuation(buffer) || RepeatsShortName(buffer, parse))) break;
    // Claimed only once it is known to be this directory's.
    read.readClusters.insert(cluster);
    last = cluster;
    if (ParseDirectoryEntries(buffer, folder, parse) == 1) {
      last = 0;
      break;
    }
  }
  if (guessed && last != 0) FollowScatteredClusters(read, folder, parse, last, bytesRead);
}

struct WalkFrame {
  NODE* folder;
  NODE* nextChild;  // the child to visit next, in chain order
};

class FolderWalk {
 public:
  explicit FolderWalk(SCANJOB& job) : job_(job) {}

  // Reads folder (unless its first cluster was read already) and puts it on the stack.
  void Enter(NODE* folder) {
    if (readClusters_.count(folder->id) == 0) {
      READREPORT unread;
      ReadFatDirectory(job_.volume, folder, readClusters_, unread);
      job_.operation.NoteUnread(unread);
    }
    for (NODE* c = folder->child; c != nullptr; c = c->next) {
      if (!c->IsFolder()) ++job_.operation.totalCount;
    }
    stack_.push_back({folder, folder->child});
  }

  // Visits children until the tree is done or the run flag is cleared.
  void Run() {
    while (!stack_.empty()) {
      NODE* child = stack_.back().nextChild;
      if (child == nullptr) {
        stack_.pop_back();
        continue;
      }
      stack_.back().nextChild = child->next;
      OPERATION& operation = job_.operation;
      operation.Progress(operation.doneCount, operation.totalCount & 0xFFFFFFFFULL);
      if (!operation.Running()) return;
      if (child->IsFolder()) {
        Enter(child);
      } else {
        ++operation.doneCount;
      }
    }
  }

 private:
  SCANJOB& job_;
  std::vector<WalkFrame> stack_;
  std::unordered_set<std::uint32_t> readClusters_;  // clusters read as directory contents
};

}  // namespace

int ReadFatDirectory(const Volume& volume, NODE* folder, std::unordered_set<std::uint32_t>& readClusters,
                     READREPORT& unread) {
  if (folder->id == LOST_ID) return 1;
  const DirectoryRead read{volume, volume.Geometry(), readClusters, unread};
  if (IsFixedRoot(read.geometry, folder)) {
    ReadFixedRoot(read, folder);
  } else {
    ReadChainedDirectory(read, folder);
  }
  return 1;
}

int ScanFatFolder(SCANJOB& job, NODE* folder) {
  FolderWalk walk(job);
  walk.Enter(folder);
  walk.Run();
  return job.operation.Running() ? 1 : 0;
}
