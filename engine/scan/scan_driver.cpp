/*
 * Rebuilds the item tree from scratch. ScanVolume frees the old index and tree, makes a root with
 * Lost and indexes it, runs the scanner chosen by fileSystemKind, then attaches orphans, frees the
 * index and prunes the tree.
 */
#include "engine/scan/scan_driver.h"

#include <new>

#include "engine/carving/carving_loop.h"
#include "engine/scan/fat_scan.h"
#include "engine/scan/ntfs_scan.h"
#include "engine/volume/engine_state.h"
#include "engine/volume/id_index.h"
#include "engine/volume/item_tree.h"
#include "engine/volume/window_messages.h"

namespace {

void SignaturePhase(int scanFlag) {
  if (scanFlag != SCAN_WITH_SIGNATURES) return;
  // Announced as phase 2 of 2, only when the signature search follows the file-system scan.
  Host().Notify(WM_PHASE, 2, 2);
  CarveSignatures();
}

void RunScanners(int scanFlag) {
  switch (engine.volumeInfo.fileSystemKind) {
    case FS_FAT16:
    case FS_FAT32:
      engine.doneCount = 0;
      engine.totalCount = 0;
      ScanFatFolder(engine.itemRoot);
      SignaturePhase(scanFlag);
      break;
    case FS_NTFS:
      ScanNtfs();
      SignaturePhase(scanFlag);
      break;
    default:
      // With no recognised file system the signature search runs whatever scanFlag asks for.
      CarveSignatures();
      break;
  }
}

}  // namespace

int ScanVolume(int scanFlag) {
  FreeIndex();
  FreeTree(engine.itemRoot);
  bool fat = engine.volumeInfo.fileSystemKind == FS_FAT16 || engine.volumeInfo.fileSystemKind == FS_FAT32;
  engine.itemRoot = CreateRootAndLost(fat ? engine.volumeInfo.fatKind : NTFS_ROOT_ID);
  CreateIndex(engine.itemRoot);
  try {
    RunScanners(scanFlag);
  } catch (const ReadFailure&) {
    // Already reported to the user; what was found so far is kept.
  } catch (const std::bad_alloc&) {
    Host().ShowMessage("Not enough memory to go on with the scan; the items found so far are kept.", "Error",
                       platform::MessageIcon::Error);
  }
  // Reached after a caught read failure or memory shortage as well, so a partial tree still gets
  // its orphans placed and is pruned.
  AttachOrphans();
  FreeIndex();
  PruneTree(engine.itemRoot);
  return engine.runFlag.load();
}
