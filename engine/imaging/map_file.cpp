#include "engine/imaging/map_file.h"

#include <cerrno>

#include "engine/imaging/map_format.h"
#include "platform/destination.h"
#include "platform/source_device.h"

namespace {

// A map has a line per block; a million blocks is far more than any rescue
// makes, and a bigger file is no map of ours.
constexpr std::uint64_t kLargestMap = 64ULL << 20;

// Writes the map into a new file at path; 0 or errno.
int WriteMapFile(const RescueMap& map, const std::string& path, const std::vector<std::string>& comments) {
  std::string text = FormatRescueMap(map, comments);
  platform::OutputFile file;
  if (int error = file.Create(path); error != 0) return error;
  int error = file.Write(text.data(), text.size());
  int finishError = file.Finish();
  return error != 0 ? error : finishError;
}

}  // namespace

std::string MapPathFor(const std::string& imagePath) { return imagePath + ".map"; }

MAPLOAD LoadRescueMap(const std::string& mapPath) {
  MAPLOAD result;
  platform::OpenResult opened = platform::OpenSourceDevice(mapPath);
  if (opened.device == nullptr) {
    result.error = opened.error;
    return result;
  }
  platform::SourceDevice& file = *opened.device;
  if (file.IsBlockDevice() || file.SizeInBytes() > kLargestMap) {
    result.problem = "it is not a map file";
    return result;
  }
  std::string text(static_cast<std::size_t>(file.SizeInBytes()), '\0');
  platform::ReadResult read = file.ReadAt(0, text.data(), text.size());
  if (read.error != 0) {
    result.error = read.error;
    return result;
  }
  text.resize(read.bytesRead);
  MAPPARSE parsed = ParseRescueMap(text);
  result.map = std::move(parsed.map);
  result.problem = std::move(parsed.error);
  return result;
}

int WriteNewRescueMap(const RescueMap& map, const std::string& mapPath, const std::vector<std::string>& comments) {
  int error = WriteMapFile(map, mapPath, comments);
  if (error != 0 && error != EEXIST) platform::RemoveFile(mapPath);
  return error;
}

int SaveRescueMap(const RescueMap& map, const std::string& mapPath, const std::vector<std::string>& comments) {
  std::string partial = mapPath + ".partial";
  // A partial map is only ever ours, left by a run that ended before renaming it.
  platform::RemoveFile(partial);
  int error = WriteMapFile(map, partial, comments);
  if (error == 0) error = platform::ReplaceFile(partial, mapPath);
  if (error != 0) platform::RemoveFile(partial);
  return error;
}
