#pragma once
// What a later scan of an image needs from its map: the stretches of the image
// that hold zeros in place of source bytes that could not be read (or were
// not tried yet), and how many bytes of any stretch of the image lie in them.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/imaging/byte_extent.h"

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
