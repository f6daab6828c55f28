#pragma once
// The scan of a volume: its file system's deleted items and, when asked, the
// signature search over it. A volume without a file system (a whole disk) is
// searched for signatures only.
#include <vector>

#include "engine/volume/file_signature.h"
#include "engine/volume/node.h"
#include "engine/volume/operation.h"
#include "engine/volume/volume.h"

enum ScanFlag : int {
  SCAN_FILE_SYSTEM = 0,      // the file-system scan alone
  SCAN_WITH_SIGNATURES = 1,  // the file-system scan, then the signature search
};

// Scans volume into a new tree (root "." with Lost), pruned to deleted items
// and the folders on the way to them, every item knowing its volume. With
// SCAN_WITH_SIGNATURES the search for signatures follows. Unreadable sectors
// are passed over and recorded in operation. The caller owns the tree.
NODE* ScanVolumeTree(const Volume& volume, OPERATION& operation, int scanFlag,
                     const std::vector<FILESIGNATURE>& signatures);

// Gives every item below root (root too) that knows no volume this one.
void AssignVolume(NODE* root, const Volume* volume);
