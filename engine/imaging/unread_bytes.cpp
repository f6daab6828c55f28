#include "engine/imaging/unread_bytes.h"

#include <algorithm>
#include <cerrno>

#include "engine/imaging/map_file.h"
#include "engine/scan/item_copy.h"
#include "platform/system_error.h"

UNREADBYTES LoadUnreadBytes(const std::string& imagePath) {
  UNREADBYTES result;
  const std::string mapPath = MapPathFor(imagePath);
  MAPLOAD loaded = LoadRescueMap(mapPath);
  if (loaded.error == ENOENT) return result;
  if (loaded.error != 0) {
    result.problem = "Cannot read " + mapPath + ": " + platform::SystemErrorText(loaded.error);
    return result;
  }
  if (!loaded.map) {
    result.problem = mapPath + " is not a valid map: " + loaded.problem;
    return result;
  }
  result.hasMap = true;
  result.extents = loaded.map->UnfinishedExtents();
  return result;
}

std::uint64_t UnreadBytesIn(const std::vector<BYTEEXTENT>& unread, BYTEEXTENT extent) {
  // The first unread stretch that ends after the extent's start.
  auto first = std::upper_bound(unread.begin(), unread.end(), extent.offset,
                                [](std::uint64_t offset, const BYTEEXTENT& e) { return offset < e.End(); });
  std::uint64_t total = 0;
  for (auto it = first; it != unread.end() && it->offset < extent.End(); ++it) {
    total += std::min(it->End(), extent.End()) - std::max(it->offset, extent.offset);
  }
  return total;
}

std::shared_ptr<const UNREADMAP> UnreadMapOf(const UNREADBYTES& unread) {
  auto map = std::make_shared<UNREADMAP>();
  map->reserve(unread.extents.size());
  for (const BYTEEXTENT& extent : unread.extents) map->push_back({extent.offset, extent.length});
  return map;
}

bool HasKnownHoles(const Volume& volume) {
  const SourceView& device = volume.Device();
  return volume.MissingSectors() != 0 || device.MappedUnreadBytes(0, device.Size()) != 0;
}

std::uint64_t KnownUnreadBytesOf(const Volume& volume, const NODE& item) {
  if (item.IsFolder() || !HasKnownHoles(volume)) return 0;
  return UnreadBytesOf(volume, item);
}
