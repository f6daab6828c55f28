/*
 * Copies an item's data to a sink by taking the pieces of its item stream in order. Each piece is
 * copied from disk sectors, written as zeros, or written as held bytes. Every gap is recorded as
 * an unread range at its offset within the item. CopyItemData caps the copy at a limit, stops when
 * the keep-reading callback says no, and pads the rest with zeros. UnreadBytesOf walks the same
 * stream without copying to count unread bytes, and KnownUnreadBytesOf walks it only when the
 * device, volume or driver says data may be missing.
 */
#include "engine/scan/item_copy.h"

#include <algorithm>
#include <cerrno>
#include <memory>

#include "engine/scan/item_stream.h"
#include "engine/volume/file_system.h"

namespace {

class Copier {
 public:
  Copier(const Volume& volume, ItemSink& sink, std::uint64_t size, const KeepReading& keepGoing)
      : volume_(volume), sink_(sink), size_(size), keepGoing_(keepGoing) {}

  std::uint64_t Left() const { return size_ - copy_.bytes; }
  // Whether the copy may go on; once told no, it stays stopped.
  bool GoesOn() {
    // An empty keepGoing_ never stops the copy.
    if (!copy_.stopped && keepGoing_ && !keepGoing_()) copy_.stopped = true;
    return !copy_.stopped;
  }

  void Take(DATAPIECE& piece) {
    // Clamped to what is left of the size. A disk piece may put fewer bytes when the copy stops
    // partway.
    std::uint64_t count = std::min(piece.length, Left());
    switch (piece.kind) {
      case DATAPIECE::Kind::Disk: count = CopySectors(piece.firstSector, count); break;
      case DATAPIECE::Kind::Zeros: sink_.PutZeros(count); break;
      case DATAPIECE::Kind::Bytes:
        sink_.Put(ByteSpan(piece.bytes).first(static_cast<std::size_t>(std::min<std::uint64_t>(count, piece.bytes.size()))));
        // A byte piece shorter than its length is filled out with zeros.
        if (count > piece.bytes.size()) sink_.PutZeros(count - piece.bytes.size());
        break;
    }
    // Zeros that stand for data are data no piece of the file system could locate.
    if (piece.kind != DATAPIECE::Kind::Disk && piece.unreadBytes != 0) {
      // Zero pieces are recorded as ENODATA, byte pieces as EIO. The range starts at the item
      // offset before count is added.
      const int error = piece.kind == DATAPIECE::Kind::Zeros ? ENODATA : EIO;
      copy_.unread.Add({copy_.bytes, std::min(piece.unreadBytes, count), error});
    }
    copy_.bytes += count;
  }

  // The rest up to the size: zeros, unread when the stream lost its way to them.
  void Pad(bool lost) {
    const std::uint64_t rest = Left();
    if (rest == 0) return;
    sink_.PutZeros(rest);
    if (lost) copy_.unread.Add({copy_.bytes, rest, EIO});
    copy_.bytes += rest;
  }

  ITEMCOPY Result() { return std::move(copy_); }

 private:
  // Returns the bytes put: count, or less when the copy was stopped.
  std::uint64_t CopySectors(std::uint64_t firstSector, std::uint64_t count) {
    const std::uint32_t sectorBytes = volume_.SectorBytes();
    // The step is rounded down to whole sectors and is at least one sector, so each read starts on
    // a sector boundary.
    const std::uint32_t step = std::max(kCopyStep / sectorBytes, 1u) * sectorBytes;
    // Most items are small: a buffer of their size, not of the largest step.
    const auto needed = static_cast<std::size_t>(std::min<std::uint64_t>(count, step));
    // The buffer only grows, and it is reused across pieces of the same item.
    if (bufferBytes_ < needed) {
      buffer_ = std::make_unique_for_overwrite<std::uint8_t[]>(needed);
      bufferBytes_ = needed;
    }
    std::uint64_t done = 0;
    while (done < count) {
      if (!GoesOn()) return done;
      const auto length = static_cast<std::size_t>(std::min<std::uint64_t>(count - done, step));
      const std::span<std::uint8_t> bytes(buffer_.get(), length);
      const READREPORT report =
          volume_.ReadSectors(bytes, firstSector + done / sectorBytes, ReadEffort::Sectors, keepGoing_);
      const std::uint64_t readStart = (firstSector + done / sectorBytes) * std::uint64_t{sectorBytes};
      for (const UNREADRANGE& range : report.Ranges()) {
        // Report ranges are placed in the item by subtracting the read's byte start and adding the
        // item offset of this read.
        copy_.unread.Add({copy_.bytes + done + (range.offset - readStart), range.length, range.error});
      }
      // The whole buffer is put even where ranges went unread; those ranges are only recorded.
      sink_.Put(bytes);
      done += length;
    }
    return done;
  }

  const Volume& volume_;
  ItemSink& sink_;
  std::uint64_t size_;
  const KeepReading& keepGoing_;
  ITEMCOPY copy_;
  std::unique_ptr<std::uint8_t[]> buffer_;  // filled by each read before use
  std::size_t bufferBytes_ = 0;
};

}  // namespace

ITEMCOPY CopyItemData(const Volume& volume, const NODE& item, ItemSink& sink, std::uint64_t limit,
                      const KeepReading& keepGoing) {
  // The limit caps how much of the item is copied, and the same cap bounds padding.
  const std::uint64_t size = std::min(item.size, limit);
  Copier copier(volume, sink, size, keepGoing);
  std::unique_ptr<ItemStream> stream = OpenItemStream(volume, item);
  while (copier.Left() > 0 && copier.GoesOn()) {
    std::optional<DATAPIECE> piece = stream->Next();
    if (!piece) break;
    copier.Take(*piece);
  }
  // A stopped copy is not padded. A stream that ended without losing its way pads with zeros that
  // are not counted as unread.
  if (copier.GoesOn()) copier.Pad(stream->LostItsWay());
  return copier.Result();
}

std::uint64_t KnownUnreadBytesOf(const Volume& volume, const NODE& item) {
  if (item.IsFolder() || item.size == 0 || !volume.Device().IsOpen()) return 0;
  // With an unread map or missing sectors, any item may touch them, so the stream is always
  // walked.
  if (volume.Device().HasUnreadMap() || volume.MissingSectors() != 0) return UnreadBytesOf(volume, item);
  const bool mayMiss = item.carvedOrigin == ORIGIN_FILE_SYSTEM && volume.Driver() != nullptr &&
                       volume.Driver()->MayMissData(item);
  return mayMiss ? UnreadBytesOf(volume, item) : 0;
}

std::uint64_t UnreadBytesOf(const Volume& volume, const NODE& item) {
  std::unique_ptr<ItemStream> stream = OpenItemStream(volume, item);
  std::uint64_t position = 0;
  std::uint64_t unread = 0;
  while (position < item.size) {
    std::optional<DATAPIECE> piece = stream->Next();
    if (!piece) break;
    const std::uint64_t count = std::min(piece->length, item.size - position);
    // Non-disk pieces count their own unreadBytes, and disk pieces ask the volume about their
    // sectors.
    if (piece->kind != DATAPIECE::Kind::Disk) unread += std::min(piece->unreadBytes, count);
    if (piece->kind == DATAPIECE::Kind::Disk) unread += volume.KnownUnreadBytes(piece->firstSector, count);
    position += count;
  }
  // Bytes after the stream's last piece count as unread only when the stream lost its way.
  if (position < item.size && stream->LostItsWay()) unread += item.size - position;
  return unread;
}
