/*
 * Chooses where an item's stream comes from: carved items get one disk piece of consecutive
 * sectors, folders and volumes without a driver an empty stream, and all others the driver's own
 * stream. PieceListStream moves each prepared piece out once, in order.
 */
#include "engine/scan/item_stream.h"

#include "engine/volume/file_system.h"

std::optional<DATAPIECE> PieceListStream::Next() {
  if (next_ >= pieces_.size()) return std::nullopt;
  // Moved out, so each piece is given once; after the last, every call returns nothing.
  return std::move(pieces_[next_++]);
}

DATAPIECE DiskPiece(std::uint64_t firstSector, std::uint64_t length) {
  DATAPIECE piece;
  piece.kind = DATAPIECE::Kind::Disk;
  piece.firstSector = firstSector;
  piece.length = length;
  return piece;
}

DATAPIECE ZeroPiece(std::uint64_t length) {
  DATAPIECE piece;
  piece.kind = DATAPIECE::Kind::Zeros;
  piece.length = length;
  return piece;
}

namespace {

// Carved items lie in consecutive sectors from their first sector.
std::unique_ptr<ItemStream> CarvedStream(const Volume& volume, const NODE& item) {
  // Stays 0 when the item has no locations and the driver keeps locations itself.
  std::uint64_t first = 0;
  if (item.locations != nullptr) {
    first = item.locations->firstSector;
  } else if (volume.Driver() != nullptr && !volume.Driver()->StoresLocations()) {
    // Where scan-information files keep no locations, the carving keeps the sector in the id.
    first = item.id;
  }
  std::vector<DATAPIECE> pieces;
  // A zero-size item gets no pieces, since a piece's length must be above 0.
  if (item.size > 0) pieces.push_back(DiskPiece(first, item.size));
  return std::make_unique<PieceListStream>(std::move(pieces));
}

}  // namespace

std::unique_ptr<ItemStream> OpenItemStream(const Volume& volume, const NODE& item) {
  if (item.carvedOrigin != ORIGIN_FILE_SYSTEM) return CarvedStream(volume, item);
  if (item.IsFolder() || volume.Driver() == nullptr) return std::make_unique<PieceListStream>(std::vector<DATAPIECE>{});
  return volume.Driver()->OpenStream(volume, item);
}

std::string DescribeItemRead(const NODE& item) {
  // No description when the volume is unknown, has no driver, or its device is closed.
  if (item.volume == nullptr || item.volume->Driver() == nullptr || !item.volume->Device().IsOpen()) return {};
  return item.volume->Driver()->DescribeRead(*item.volume, item);
}
