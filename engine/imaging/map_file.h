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

// The first comment of every map file of ours: it tells a partial map a run
// of ours left behind from any other file that happens to bear its name.
inline constexpr const char* MAP_CREATOR = "Mapfile. Created by Quorvel Retrova";

// The file a map is written under before it takes mapPath's place.
std::string PartialMapPathFor(const std::string& mapPath);
// Something at PartialMapPathFor(mapPath) that no run of ours left there (a
// file of the person's, a link, a folder, a device): it is never removed, so
// no map can be saved while it is there.
bool PartialMapIsInTheWay(const std::string& mapPath);

struct MAPLOAD {
  std::optional<RescueMap> map;  // set when the file was read and valid
  int error = 0;                 // errno when it could not be read
  std::string problem;           // what is wrong with its text, when it was read but not valid
};

MAPLOAD LoadRescueMap(const std::string& mapPath);

// Writes the first map of a new rescue at mapPath, which must not exist yet
// (EEXIST); 0 or errno.
int WriteNewRescueMap(const RescueMap& map, const std::string& mapPath, const std::vector<std::string>& comments);
// Writes map to mapPath through PartialMapPathFor(mapPath), taking the place
// of a partial map an earlier run left there; 0 or errno (EEXIST when
// something else is in the way). Nothing that was there is lost when writing
// fails.
int SaveRescueMap(const RescueMap& map, const std::string& mapPath, const std::vector<std::string>& comments);
