#pragma once
// An item's data as a stream of pieces, in the item's byte order: runs of
// sectors on the volume's device, stretches of zeros, and bytes already in
// memory (NTFS resident data, decompressed units). Saving, the preview and the
// unread-bytes check all read an item through the same stream, so what they
// see is what the save writes. Pieces are made lazily: reading only an item's
// first bytes costs no more than the save's reading of them.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/volume/node.h"
#include "engine/volume/source_view.h"
#include "engine/volume/volume.h"

struct DATAPIECE {
  enum class Kind : std::uint8_t { Disk, Zeros, Bytes };
  Kind kind = Kind::Zeros;
  std::uint64_t length = 0;         // bytes of the item this piece gives; > 0
  std::uint64_t firstSector = 0;    // Disk: where they lie, in sectors of the volume's device
  std::vector<std::uint8_t> bytes;  // Bytes: exactly length bytes
  std::uint64_t unreadBytes = 0;    // Bytes: how many of them stand for sectors that could not be read
};

class ItemStream {
 public:
  virtual ~ItemStream() = default;
  // The next piece; nothing after the last. The pieces may end before the
  // item's size (the rest is zeros) or run past it (the rest is dropped).
  virtual std::optional<DATAPIECE> Next() = 0;
  // Reads the stream made itself to find the data (records, lists) that
  // could not be read: the data it would have led to is missing.
  virtual bool LostItsWay() const { return false; }
};

// A stream over pieces known in advance.
class PieceListStream final : public ItemStream {
 public:
  explicit PieceListStream(std::vector<DATAPIECE> pieces, bool lostItsWay = false)
      : pieces_(std::move(pieces)), lostItsWay_(lostItsWay) {}
  std::optional<DATAPIECE> Next() override;
  bool LostItsWay() const override { return lostItsWay_; }

 private:
  std::vector<DATAPIECE> pieces_;
  std::size_t next_ = 0;
  bool lostItsWay_;
};

// The data of item as the volume's file system (or, for a carved item, the
// signature search) located it; an empty stream for folders and items of
// no known origin.
std::unique_ptr<ItemStream> OpenItemStream(const Volume& volume, const NODE& item);

// How item's data is read, in words, where its file system has more than one
// way ("read along its FAT chain, ..."); "" otherwise and for an item that
// knows no volume.
std::string DescribeItemRead(const NODE& item);

// A piece of sectors: length bytes from firstSector on.
DATAPIECE DiskPiece(std::uint64_t firstSector, std::uint64_t length);
DATAPIECE ZeroPiece(std::uint64_t length);
