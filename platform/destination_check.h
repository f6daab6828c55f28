#pragma once
// The one check every file the program writes passes first: saved items,
// images, their maps and scan-information files. Writing must never change
// the source being recovered from, or it overwrites the very data still to be
// saved. A destination is allowed only when the kernel shows that writing
// there cannot reach the source: paths are never compared as strings, and
// symbolic links, bind mounts and ".." all lead to the devices and files
// that count.
//
// Refused: a file system that lives on the source device (or on a partition
// of that disk, or on the whole disk of a partition source, or on a loop
// device, mapped device or FUSE mount over any of them); a file system
// mounted from the source image; the source itself. While another program
// holds the source open for writing (a mount, a loop device, a FUSE daemon),
// also every file system whose writes cannot be followed to a device (FUSE,
// network, an overlay whose upper layer cannot be found): what it writes
// may land in the source. Allowed: everything else, including the file
// system that merely holds an image file.
#include <optional>
#include <string>

#include "platform/source_identity.h"

namespace platform {

// The identity of a source not opened yet, by opening it read-only now.
// InMemory (nothing to protect) when it cannot be opened.
SourceIdentity IdentifySource(const std::string& sourcePath);

// Nothing when writing at destinationPath cannot touch the source, else the
// reason in plain words. destinationPath is a folder to save into or a file to
// be created; for a file that does not exist yet its folder is what is checked.
std::optional<std::string> DestinationHazard(const std::string& destinationPath, const SourceIdentity& source);

}  // namespace platform
