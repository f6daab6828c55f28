#pragma once
// Create Image: a sector-by-sector copy of the open source into a new image
// file (.qvi), which opens again later as a source of the kind image.
#include <cstdint>
#include <string>

// Sectors are copied in chunks of this many, and every chunk is written whole,
// so an image of T sectors holds ceil(T / 63) x 63 sectors.
inline constexpr std::uint32_t IMAGE_CHUNK_SECTORS = 63;

// What a copy reached, for the caller's log entry and messages.
struct IMAGERESULT {
  std::uint64_t sectorsWritten = 0;     // sectors in the image file when the copy ended
  std::uint64_t unreadableSectors = 0;  // sectors of the source written as zeros
  int error = 0;                        // errno of a failed create, write or flush; 0 otherwise
  std::string errorText;                // the path and the system's text for error
};

// Copies the open source's totalSectors (rounded up to whole chunks) into a
// new file at destinationPath, which must not exist yet. A chunk that cannot be
// read is read again sector by sector; sectors that still fail are written as
// zeros and counted, and the copy goes on; one message at the end tells the
// count. Sends WM_PROGRESS before each chunk and polls the run flag.
// Returns 1 when the copy reached its end, 0 when it was stopped or failed (the
// file could not be created or written); the partial file is then removed here,
// so the caller has no file to delete. result may be null.
int CreateDriveImage(const std::string& destinationPath, IMAGERESULT* result = nullptr);

// The length of an image of totalSectors sectors, in sectors.
std::uint64_t ImageSectorCount(std::uint64_t totalSectors);
