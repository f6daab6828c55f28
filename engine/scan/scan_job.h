#pragma once
// One scan of one volume: the volume, the operation it runs as, the tree it
// fills and the id index the file system may hang items by. Everything a
// scan keeps lives here or in the file system's own walk, never in a global,
// so two volumes can be scanned in one process.
#include "engine/volume/id_index.h"
#include "engine/volume/node.h"
#include "engine/volume/operation.h"
#include "engine/volume/volume.h"

struct SCANJOB {
  SCANJOB(const Volume& v, OPERATION& op, NODE* r) : volume(v), operation(op), root(r) {}

  const Volume& volume;
  OPERATION& operation;
  NODE* root;     // the root "." with Lost as its only child when the scan starts
  IDINDEX index;  // started on root by the scan driver
};
