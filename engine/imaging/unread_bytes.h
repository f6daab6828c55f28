#pragma once
// What a later scan of an image needs from its map: the stretches of the image
// that hold zeros in place of source bytes that could not be read (or were
// not tried yet), as a map of unreadable regions for the image's source view.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/imaging/byte_extent.h"
#include "engine/report/problem.h"
#include "engine/volume/source_view.h"

struct UNREADBYTES {
  bool hasMap = false;              // a map lies beside the image and could be read
  std::vector<BYTEEXTENT> extents;  // sorted, non-empty, apart from each other (joined where they touch)
  std::optional<Problem> problem;   // why a map that is there could not be used
};

// The unread stretches of the image at imagePath, from MapPathFor(imagePath).
// No map there: hasMap false and no problem.
UNREADBYTES LoadUnreadBytes(const std::string& imagePath);

// The unread stretches as a source view's map of unreadable regions.
std::shared_ptr<const UNREADMAP> UnreadMapOf(const UNREADBYTES& unread);
