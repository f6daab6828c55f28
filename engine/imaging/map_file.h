#pragma once
// The map file beside an image (OUT.qvi.map), read whole and written safely:
// a new file is written and flushed under a temporary name and then renamed
// over the old map, so at every moment the map on disk is complete, whatever
// happens to the program or the machine.
#include <optional>
#include <string>
#include <vector>

#include "engine/imaging/rescue_map.h"

std::string MapPathFor(const std::string& imagePath);

struct MAPLOAD {
  std::optional<RescueMap> map;  // set when the file was read and valid
  int error = 0;                 // errno when it could not be read
  std::string problem;           // what is wrong with its text, when it was read but not valid
};

MAPLOAD LoadRescueMap(const std::string& mapPath);

// Writes the first map of a new rescue at mapPath, which must not exist yet
// (EEXIST); 0 or errno.
int WriteNewRescueMap(const RescueMap& map, const std::string& mapPath, const std::vector<std::string>& comments);
// Writes map to mapPath through mapPath + ".partial"; 0 or errno. Nothing
// that was there is lost when writing fails.
int SaveRescueMap(const RescueMap& map, const std::string& mapPath, const std::vector<std::string>& comments);
