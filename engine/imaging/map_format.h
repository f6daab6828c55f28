#pragma once
// The text of a map file, in GNU ddrescue's mapfile format:
//
//   # comments (from '#' at the start of a line or after blanks to its end)
//   0x00120000     ?               1        <- position, phase, pass
//   0x00000000  0x00117000  +               <- one line per block:
//   0x00117000  0x00000200  -                  offset, length, status
//
// Numbers are C++ integer literals (decimal, 0x hexadecimal, 0 octal); the
// pass is decimal and may be missing (then 1). The blocks must start at 0 and
// follow each other without gaps; their end is the size of the source. Of
// the comments only one of ours is read: the source's fingerprint (a comment
// that does not hold a valid one is a comment like any other).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/imaging/rescue_map.h"

struct MAPPARSE {
  std::optional<RescueMap> map;  // set when the text was a valid map
  std::string error;             // otherwise what is wrong, with its line number
};

MAPPARSE ParseRescueMap(std::string_view text);

// The map as the text of a map file; each of comments becomes one comment
// line at the top.
std::string FormatRescueMap(const RescueMap& map, const std::vector<std::string>& comments);

// The fingerprint as the text of the comment that keeps it in a map file:
// "Source fingerprint: 0x00000000 0x00001000 0123456789ABCDEF" (offset,
// length, hash); ParseRescueMap takes it back from that comment.
std::string DescribeFingerprint(const SOURCEFINGERPRINT& fingerprint);

// The phase in words, as ddrescue's tools show it in a map's comments.
std::string DescribePhase(RescuePhase phase, int pass);
