#pragma once
// What a later scan of an image needs from its map: the stretches of the image
// that hold zeros in place of source bytes that could not be read (or were
// not tried yet), and how many bytes of any stretch of the image lie in them.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/imaging/byte_extent.h"
#include "engine/volume/node.h"
#include "engine/volume/volume.h"

struct UNREADBYTES {
  bool hasMap = false;              // a map lies beside the image and could be read
  std::vector<BYTEEXTENT> extents;  // sorted, non-empty, apart from each other (joined where they touch)
  std::string problem;              // why a map that is there could not be used; empty otherwise
};

// The unread stretches of the image at imagePath, from MapPathFor(imagePath).
// No map there: hasMap false and no problem.
UNREADBYTES LoadUnreadBytes(const std::string& imagePath);

// The bytes of extent that lie in unread (as LoadUnreadBytes gives it).
std::uint64_t UnreadBytesIn(const std::vector<BYTEEXTENT>& unread, BYTEEXTENT extent);

// The unread stretches as a source view's map of unreadable regions.
std::shared_ptr<const UNREADMAP> UnreadMapOf(const UNREADBYTES& unread);

// Whether some of the bytes volume claims are known to be missing without
// reading anything (its device's map marks regions unreadable, or the device
// ends before the volume): only then can items lie on bytes that are gone.
bool HasKnownHoles(const Volume& volume);

// The bytes of item's data that are known to be missing from volume (see
// HasKnownHoles); 0 for a folder, or when the volume has no known holes.
std::uint64_t KnownUnreadBytesOf(const Volume& volume, const NODE& item);
