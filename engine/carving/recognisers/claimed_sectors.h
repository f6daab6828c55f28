#pragma once
// What the recognisers of one search share: the volume being searched, and
// the sectors where an already walked MP3 or MPEG stream has a frame or pack
// starting exactly at the sector boundary. A recogniser rejects a start
// sector in its own set at once, so the carving loop does not walk one stream
// again from each of its aligned frames.
//
// The search binds itself to the thread that runs it for its length, so the
// recognisers, which are handed only a first sector, read the right volume
// and two searches on two threads never share anything.
#include <cstdint>
#include <unordered_set>

class Volume;

struct CLAIMEDSECTORS {
  std::unordered_set<std::uint64_t> mp3;
  std::unordered_set<std::uint64_t> mpeg;
};

struct SEARCHSCOPE {
  const Volume* volume = nullptr;
  CLAIMEDSECTORS claimed;
};

// The search running on this thread; outside one, a scope of this thread's
// own without a volume.
SEARCHSCOPE& CurrentSearch();
CLAIMEDSECTORS& ClaimedSectors();
// Empties the current scope's claimed sectors.
void ClearClaimedSectors();

// Binds a search over volume to this thread while it lives.
class SearchBinding {
 public:
  explicit SearchBinding(const Volume& volume);
  ~SearchBinding();
  SearchBinding(const SearchBinding&) = delete;
  SearchBinding& operator=(const SearchBinding&) = delete;

 private:
  SEARCHSCOPE scope_;
  SEARCHSCOPE* previous_;
};
