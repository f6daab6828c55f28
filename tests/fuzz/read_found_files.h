#pragma once
// What a save does with each file a fuzzed scan found: read its first 64 KiB
// from the volume. A copy longer than the file's size is a fault.
#include <vector>

#include "engine/scan/item_copy.h"
#include "engine/scan/item_stream.h"
#include "engine/volume/node.h"
#include "engine/volume/volume.h"

namespace fuzz {

// Reads every file below root in part, then hands it to also.
template <typename AlsoFn>
void ReadFoundFiles(const Volume& volume, const NODE* root, AlsoFn also) {
  std::vector<const NODE*> pending{root};
  while (!pending.empty()) {
    const NODE* node = pending.back();
    pending.pop_back();
    for (const NODE* c = node->child; c != nullptr; c = c->next) pending.push_back(c);
    if (node->IsFolder()) continue;
    MemorySink sink;
    if (CopyItemData(volume, *node, sink, 1 << 16).bytes > node->size) __builtin_trap();
    also(*node);
  }
}

}  // namespace fuzz
