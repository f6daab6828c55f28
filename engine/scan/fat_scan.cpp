// The walk over a FAT volume's folders. It runs depth first from the root,
// visiting each folder's children in chain order, with its own stack rather
// than the call stack, so a folder tree however deep cannot exhaust it. Each
// directory (named by its first cluster) is read once: a folder that leads
// back to one already read, as damage can make a directory do, is left empty,
// so cycles end and a damaged tree cannot multiply the work.
#include "engine/scan/fat_scan.h"

#include <unordered_set>
#include <vector>

#include "engine/scan/fat_chain.h"
#include "engine/scan/fat_directory.h"
#include "engine/scan/fat_names.h"
#include "engine/volume/engine_state.h"
#include "engine/volume/item_tree.h"
#include "engine/volume/sector_source.h"
#include "engine/volume/window_messages.h"

namespace {

// FAT directories hold at most 65,536 entries; a chain that runs on beyond
// that is damage, and reading it would only add garbage.
constexpr std::uint64_t kMaxDirectoryBytes = 65536ULL * FAT_ENTRY_BYTES;

bool IsFixedRoot(const NODE* folder) {
  return engine.volumeInfo.fileSystemKind == FS_FAT16 && folder->id == engine.volumeInfo.fatKind;
}

bool IsRoot(const NODE* folder) { return folder->id == engine.volumeInfo.fatKind; }

void ReadFixedRoot(NODE* folder) {
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(FatRootDirectorySectors()) *
                                   engine.volumeInfo.bytesPerSector);
  ReadSectors(buffer.data(), static_cast<std::uint32_t>(buffer.size()), engine.volumeInfo.dataSector);
  LONGNAMERUN run;
  ParseDirectoryEntries(buffer, folder, run);
}

// A subdirectory's first cluster opens with its "." and ".." entries; a
// cluster that does not is no longer this folder's.
bool OpensWithDotEntries(ByteSpan cluster) {
  return Fits(cluster, 0, 2 * FAT_ENTRY_BYTES) && HasDotName(cluster.subspan(0, FAT_ENTRY_BYTES), ".") &&
         HasDotName(cluster.subspan(FAT_ENTRY_BYTES, FAT_ENTRY_BYTES), "..");
}

void ReadChainedDirectory(NODE* folder) {
  BuildClusterChain(folder->id);
  std::vector<std::uint8_t> buffer(FatClusterBytes());
  std::uint64_t bytesRead = 0;
  LONGNAMERUN run;
  for (std::size_t i = 0; i < engine.clusterChain.size() && bytesRead < kMaxDirectoryBytes; ++i) {
    ReadSectors(buffer.data(), static_cast<std::uint32_t>(buffer.size()), FatClusterToSector(engine.clusterChain[i]));
    bytesRead += buffer.size();
    if (i == 0 && !IsRoot(folder) && !OpensWithDotEntries(buffer)) break;
    if (ParseDirectoryEntries(buffer, folder, run) == 1) break;
  }
}

struct WalkFrame {
  NODE* folder;
  NODE* nextChild;  // the child to visit next, in chain order
};

class FolderWalk {
 public:
  // Reads folder (unless its directory was read already) and puts it on the stack.
  void Enter(NODE* folder) {
    if (readDirectories_.insert(folder->id).second) ReadFatDirectory(folder);
    for (NODE* c = folder->child; c != nullptr; c = c->next) {
      if (!c->IsFolder()) ++engine.totalCount;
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
      Host().Notify(WM_PROGRESS, engine.doneCount, engine.totalCount & 0xFFFFFFFFULL);
      if (!Running()) return;
      if (child->IsFolder()) {
        Enter(child);
      } else {
        ++engine.doneCount;
      }
    }
  }

 private:
  std::vector<WalkFrame> stack_;
  std::unordered_set<std::uint32_t> readDirectories_;  // first clusters (ids) of directories read
};

}  // namespace

int ReadFatDirectory(NODE* folder) {
  engine.clusterChain.clear();
  if (folder->id == LOST_ID) return 1;
  try {
    if (IsFixedRoot(folder)) {
      ReadFixedRoot(folder);
    } else {
      ReadChainedDirectory(folder);
    }
  } catch (...) {
    engine.clusterChain.clear();
    throw;
  }
  engine.clusterChain.clear();
  return 1;
}

int ScanFatFolder(NODE* folder) {
  FolderWalk walk;
  walk.Enter(folder);
  walk.Run();
  return engine.runFlag.load();
}
