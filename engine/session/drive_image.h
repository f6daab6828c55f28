#pragma once
// Create Image: a copy of the open source into an image file (.qvi), which
// opens again later as a source of the kind image. The copy is a rescue
// (engine/imaging): readable areas first, failing ones narrowed down sector
// by sector, and a map beside the image (OUT.qvi.map) saying which bytes were
// read, so a stopped copy can go on and later scans know what is missing.
#include <cstdint>
#include <optional>
#include <string>

#include "engine/report/problem.h"

// The image's length is a whole number of chunks of this many sectors, so an
// image of T sectors holds ceil(T / 63) x 63 sectors; the sectors past the
// source read as zeros.
inline constexpr std::uint32_t IMAGE_CHUNK_SECTORS = 63;

// What a copy reached, for the caller's log entry and messages.
struct IMAGERESULT {
  std::uint64_t sectorsWritten = 0;     // sectors in the image file when the copy ended
  std::uint64_t unreadableSectors = 0;  // sectors of the source that could not be read: zeros in the image
  std::uint64_t rescuedBytes = 0;       // bytes of the source in the image
  std::uint64_t unreadableBytes = 0;    // bytes whose reads failed
  std::uint64_t unreadableAreas = 0;    // runs of unreadable bytes
  std::string mapPath;                  // the map beside the image, once there is one
  int error = 0;                        // errno of a failed create, write or flush; EINVAL for a map that does not fit
  std::optional<Problem> failure;       // what failed, as the host was told
};

// How to copy.
struct IMAGINGCHOICE {
  bool resume = false;  // go on from the image at the destination and its map
  int retries = 0;      // passes over the bad sectors at the end
};

// Copies the open source's totalSectors (rounded up to whole chunks) into a
// new file at destinationPath, which must not exist yet, and writes its map;
// or, with resume, goes on with the earlier copy there, which must have its
// map and be of a source of the same size. Unreadable sectors stay zeros; one
// problem at the end tells their count. Tells the host its progress (settled
// and total sectors) and its imaging status a few times a second and polls
// the run flag before every read.
// Returns 1 when the copy reached its end; 0 when it was stopped (the image
// and its map stay, to go on later) or failed (the reason was shown; a new
// image that could not be started is removed). result may be null.
int CreateDriveImage(const std::string& destinationPath, IMAGERESULT* result = nullptr, const IMAGINGCHOICE& choice = {});

// The length of an image of totalSectors sectors, in sectors.
std::uint64_t ImageSectorCount(std::uint64_t totalSectors);
