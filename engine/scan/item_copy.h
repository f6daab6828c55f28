#pragma once
// Copying an item's data from its stream into a sink: a saved file, a
// preview's buffer. Sectors that cannot be read are tried again one at a time;
// what still fails goes out as zeros and is counted, and the copy goes on, so
// one bad sector costs that sector and nothing else.
#include <cstdint>
#include <vector>

#include "engine/volume/byte_reader.h"
#include "engine/volume/node.h"
#include "engine/volume/source_view.h"
#include "engine/volume/volume.h"

// Where a copy puts the item's bytes, in order.
class ItemSink {
 public:
  virtual ~ItemSink() = default;
  virtual void Put(ByteSpan bytes) = 0;
  // count zero bytes; a file sink leaves a hole instead of writing them.
  virtual void PutZeros(std::uint64_t count) = 0;
};

// A sink that keeps the bytes in memory.
class MemorySink final : public ItemSink {
 public:
  void Put(ByteSpan bytes) override { bytes_.insert(bytes_.end(), bytes.begin(), bytes.end()); }
  void PutZeros(std::uint64_t count) override { bytes_.resize(bytes_.size() + count); }
  const std::vector<std::uint8_t>& Bytes() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

struct ITEMCOPY {
  std::uint64_t bytes = 0;  // bytes put, up to the limit
  READREPORT unread;        // offsets within the item of the bytes that could not be read
  bool stopped = false;     // keepGoing said no before the end: the sink holds less than the item
};

// Reads are made in pieces of at most this many bytes.
inline constexpr std::uint32_t kCopyStep = 1u << 20;

// Puts the first min(item.size, limit) bytes of item into sink: zeros past
// the end of what its stream locates. keepGoing, when given, is asked before
// each piece and each step of at most kCopyStep bytes, and before every
// sector-by-sector retry of a failed read: false ends the copy there.
ITEMCOPY CopyItemData(const Volume& volume, const NODE& item, ItemSink& sink, std::uint64_t limit = ~0ULL,
                      const KeepReading& keepGoing = {});

// What CopyItemData would report unread, found without reading the data:
// the parts of the item's sectors that lie in regions the volume's device
// marks as unreadable or past the end of a truncated image, plus what its
// stream could not locate.
std::uint64_t UnreadBytesOf(const Volume& volume, const NODE& item);
// As UnreadBytesOf, but 0 at once for folders, for a closed source, and on a
// volume that knows of no unreadable region (no map, not truncated) for items
// whose file system locates all their data whenever it is read (see
// FileSystem::MayMissData), so a listing of millions of such items opens no
// streams on a healthy source.
std::uint64_t KnownUnreadBytesOf(const Volume& volume, const NODE& item);
