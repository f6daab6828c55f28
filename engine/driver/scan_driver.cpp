/*
 * Builds the item tree of one volume. A root with Lost is created and StartIndex readies the job's
 * index. Then the file system's scan, or signature carving alone when there is none, fills it.
 * AttachOrphans, PruneTree and AssignVolume then run in that order.
 */
#include "engine/driver/scan_driver.h"

#include <new>

#include "engine/carving/carving_loop.h"
#include "engine/scan/scan_job.h"
#include "engine/volume/file_system.h"
#include "engine/volume/item_tree.h"

namespace {

void RunScanners(SCANJOB& job, int scanFlag, const std::vector<FILESIGNATURE>& signatures) {
  const FileSystem* fileSystem = job.volume.Driver();
  if (fileSystem == nullptr) {
    CarveSignatures(job, signatures);
    return;
  }
  // Reset so the file system's scan reports its own progress from zero.
  job.operation.doneCount = 0;
  job.operation.totalCount = 0;
  fileSystem->Scan(job);
  if (scanFlag != SCAN_WITH_SIGNATURES) return;
  job.operation.Host().Phase(2, 2);
  CarveSignatures(job, signatures);
}

}  // namespace

NODE* ScanVolumeTree(const Volume& volume, OPERATION& operation, int scanFlag,
                     const std::vector<FILESIGNATURE>& signatures) {
  const FileSystem* fileSystem = volume.Driver();
  NODE* root = CreateRootAndLost(fileSystem != nullptr ? fileSystem->RootId(volume.Geometry()) : NTFS_ROOT_ID);
  SCANJOB job(volume, operation, root);
  StartIndex(job.index, root);
  try {
    RunScanners(job, scanFlag, signatures);
  } catch (const std::bad_alloc&) {
    operation.Host().Report(problem::ScanOutOfMemory{});
  }
  AttachOrphans(job.index);
  PruneTree(root);
  AssignVolume(root, &volume);
  return root;
}

void AssignVolume(NODE* root, const Volume* volume) {
  if (root == nullptr) return;
  std::vector<NODE*> pending{root};
  while (!pending.empty()) {
    NODE* node = pending.back();
    pending.pop_back();
    // Nodes that already know a volume keep it; the traversal is iterative, so deep trees need no
    // recursion.
    if (node->volume == nullptr) node->volume = volume;
    for (NODE* child = node->child; child != nullptr; child = child->next) pending.push_back(child);
  }
}
