#pragma once
// What a rescue knows about every byte of the source it copies: whether it has
// been read into the image, failed, or not been tried yet, in blocks that
// cover the source from its first byte to its last; and where the rescue was
// when the map was last written, so it can go on from there.
//
// The block states and the phases are those of GNU ddrescue's map files, so
// its tools read our maps and ours read theirs; their values are the
// characters the file uses.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "engine/imaging/byte_extent.h"

enum class BlockStatus : char {
  NonTried = '?',    // never read
  NonTrimmed = '*',  // a read of it failed; its edges not yet read sector by sector
  NonScraped = '/',  // a failed block whose edges were trimmed; the rest not yet read sector by sector
  Bad = '-',         // read sector by sector and failed
  Finished = '+',    // read; its bytes are in the image
};

// What the rescue was doing; the same characters as the block states.
enum class RescuePhase : char {
  Copying = '?',
  Trimming = '*',
  Scraping = '/',
  Retrying = '-',
  Finished = '+',
};

std::optional<BlockStatus> BlockStatusFromChar(char c);
std::optional<RescuePhase> RescuePhaseFromChar(char c);
// Failed blocks: non-trimmed, non-scraped and bad.
bool IsFailed(BlockStatus status);

// A stretch of the source as the rescue first read it (the first that is
// not all zeros): where it lies and a hash of its bytes, so that going on
// later can tell whether the source read then is the one the image was begun
// from.
struct SOURCEFINGERPRINT {
  BYTEEXTENT extent;  // whole sectors (or up to the source's end): FINGERPRINT_BYTES, or one larger sector
  std::uint64_t hash = 0;
  bool operator==(const SOURCEFINGERPRINT&) const = default;
};
inline constexpr std::uint64_t FINGERPRINT_BYTES = 64 << 10;

// The fingerprint's hash of count bytes.
std::uint64_t FingerprintHash(const std::uint8_t* bytes, std::size_t count);

struct MAPBLOCK {
  BYTEEXTENT extent;  // length > 0
  BlockStatus status = BlockStatus::NonTried;
};

class RescueMap {
 public:
  // A map of size bytes, none of them tried.
  explicit RescueMap(std::uint64_t size);

  std::uint64_t Size() const { return size_; }
  // Gives every byte of extent (clipped to the map) the status.
  void Mark(BYTEEXTENT extent, BlockStatus status);
  BlockStatus StatusAt(std::uint64_t position) const;
  // The first stretch at or after from whose status is status: a whole block,
  // or the end of the block that holds from.
  std::optional<BYTEEXTENT> NextWith(BlockStatus status, std::uint64_t from) const;
  // The last stretch before before whose status is status: a whole block, or
  // the start of the block that holds before.
  std::optional<BYTEEXTENT> PreviousWith(BlockStatus status, std::uint64_t before) const;

  std::vector<MAPBLOCK> Blocks() const;
  std::size_t BlockCount() const { return blocks_.size(); }
  std::uint64_t BytesWith(BlockStatus status) const;
  // Runs of adjacent failed blocks.
  std::uint64_t FailedAreas() const;
  // Every stretch that is not finished, in order, adjacent ones joined: the
  // bytes of the image that hold zeros in place of the source's data.
  std::vector<BYTEEXTENT> UnfinishedExtents() const;

  // Where the rescue was: its phase, the pass within it (from 1) and the
  // position it had reached (position <= Size()).
  RescuePhase phase = RescuePhase::Copying;
  int pass = 1;  // >= 1
  std::uint64_t position = 0;
  // The first stretch rescued that is not all zeros, once there is one.
  std::optional<SOURCEFINGERPRINT> fingerprint;

 private:
  struct Block {
    std::uint64_t end;  // > the key (the block's offset); the next block's key
    BlockStatus status;
  };
  void SplitAt(std::uint64_t position);
  void JoinAround(std::uint64_t position);
  void Count(BlockStatus status, std::uint64_t bytes, bool add);

  std::uint64_t size_;
  // Keyed by offset; contiguous, non-overlapping, covering [0, size_); no two
  // neighbours share a status. Empty only when size_ is 0.
  std::map<std::uint64_t, Block> blocks_;
  std::uint64_t bytes_[5] = {};  // bytes per status, in the order of StatusIndex
};
