#pragma once
// What a source really is, read from the descriptor it was opened on: never
// from its path again, which may name another file by the time anything is
// written (a link changed, a folder renamed, ".." through a link).
#ifdef _WIN32
#include "platform/windows/source_identity.h"
#else
#include <string>
#include <sys/types.h>
#include <vector>

#include "platform/storage_layers.h"

namespace platform {

struct SourceIdentity {
  enum class Kind {
    InMemory,     // bytes held by the program itself: nothing written elsewhere reaches them
    BlockDevice,  // a disk or partition
    RegularFile,  // an image file
  };
  // Whether programs other than this one hold the source open for writing:
  // a mount, a loop device, a FUSE file system or a virtual machine. What
  // they write cannot always be followed to the file systems they serve.
  enum class Writers { None, Present, Unknown };

  Kind kind = Kind::InMemory;
  std::string path;  // as the user gave it, for messages
  // A block device: it, its partitions, or its whole disk (empty for a file).
  std::vector<dev_t> devices;
  // The source file itself; for a loop device or its partition, the bytes of the file it reads.
  std::vector<FileStretch> files;
  Writers writers = Writers::None;
};

}  // namespace platform
#endif
