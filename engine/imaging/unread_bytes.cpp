/*
 * Reads the rescue map beside an image and passes its unfinished extents on as unread stretches,
 * then copies them into a source view's map of unreadable regions.
 */
#include "engine/imaging/unread_bytes.h"

#include <cerrno>

#include "engine/imaging/map_file.h"

UNREADBYTES LoadUnreadBytes(const std::string& imagePath) {
  UNREADBYTES result;
  const std::string mapPath = MapPathFor(imagePath);
  MAPLOAD loaded = LoadRescueMap(mapPath);
  // When there is no map at all, that is not a problem: hasMap stays false.
  if (loaded.error == ENOENT) return result;
  if (loaded.error != 0) {
    result.problem = problem::ImageMapUnreadable{mapPath, loaded.error};
    return result;
  }
  // The map was read without error but no map came back, so the parser refused its bytes.
  if (!loaded.map) {
    result.problem = problem::ImageMapInvalid{mapPath, loaded.problem};
    return result;
  }
  result.hasMap = true;
  result.extents = loaded.map->UnfinishedExtents();
  return result;
}

std::shared_ptr<const UNREADMAP> UnreadMapOf(const UNREADBYTES& unread) {
  auto map = std::make_shared<UNREADMAP>();
  map->reserve(unread.extents.size());
  for (const BYTEEXTENT& extent : unread.extents) map->push_back({extent.offset, extent.length});
  return map;
}
