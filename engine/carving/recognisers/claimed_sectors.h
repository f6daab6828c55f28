#pragma once
// What the recognisers of one search share: the sectors where an already
// walked MP3 or MPEG stream has a frame or pack, or a tar archive a member
// header, starting exactly at the sector boundary. A recogniser rejects a
// start sector in its own set at once, so the carving loop does not walk one
// stream again from each of its aligned frames. The sets belong to the search
// that fills them and reach the recognisers through CarvedContent.
#include <cstdint>
#include <unordered_set>

struct CLAIMEDSECTORS {
  std::unordered_set<std::uint64_t> mp3;
  std::unordered_set<std::uint64_t> mpeg;
  std::unordered_set<std::uint64_t> tar;
};
