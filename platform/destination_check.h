#pragma once
// The one check every file the program writes passes first: saved items,
// images, their maps and scan-information files. Writing must never change
// the source being recovered from, or it overwrites the very data still to be
// saved. Paths are never compared as strings: symbolic links, bind mounts and
// ".." all lead to the same device and inode, and those are what count.
//
// Refused: a file system that lives on the source device (or on a partition
// of that disk, or on the whole disk of a partition source, or on a loop
// device or FUSE mount over any of them); a file system mounted from the
// source image (a loop device backed by it, or a FUSE mount such as ntfs-3g
// reading it); the source file itself. Allowed: everything else, including the
// file system that merely holds an image file.
#include <optional>
#include <string>
#include <vector>

#ifdef _WIN32
#include "platform/windows/source_identity.h"
#else
#include <sys/types.h>

#include "platform/storage_layers.h"

namespace platform {

// What a source really is, taken once when it is opened.
struct SourceIdentity {
  enum class Kind { Unknown, BlockDevice, RegularFile };
  Kind kind = Kind::Unknown;  // Unknown: the path did not name a file or device
  std::string path;           // as given, for messages
  // A block device: it, its partitions, or its whole disk (empty for a file).
  std::vector<dev_t> devices;
  // The source file itself; for a loop device, the file it reads.
  std::vector<FileStretch> files;
};

}  // namespace platform
#endif

namespace platform {

SourceIdentity IdentifySource(const std::string& sourcePath);

// Nothing when writing at destinationPath cannot touch the source, else the
// reason in plain words. destinationPath is a folder to save into or a file to
// be created; for a file that does not exist yet its folder is what is checked.
std::optional<std::string> DestinationHazard(const std::string& destinationPath, const SourceIdentity& source);

}  // namespace platform
