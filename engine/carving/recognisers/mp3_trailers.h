#pragma once
// The tags that follow an MPEG audio stream's last frame: an APE tag (with or
// without its header), Lyrics3 (version 1 or 2) and the 128-byte ID3v1 "TAG",
// in any of the orders writers use. They belong to the file.
#include <cstdint>

class CarvedContent;

// The offset just past the trailing tags that start at end (end itself when none).
std::uint64_t EndOfTrailingTags(CarvedContent& content, std::uint64_t end);
