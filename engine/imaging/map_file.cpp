#include "engine/imaging/map_file.h"

#include <algorithm>
#include <cerrno>

#include "engine/imaging/map_format.h"
#include "platform/destination.h"
#include "platform/source_device.h"

namespace {

// A map has a line per block; a million blocks is far more than any rescue
// makes, and a bigger file is no map of ours.
constexpr std::uint64_t kLargestMap = 64ULL << 20;

// Writes the map into file, created new; 0 or errno.
int WriteMapFile(const RescueMap& map, platform::OutputFile& file, const std::vector<std::string>& comments) {
  std::string text = FormatRescueMap(map, comments);
  int error = file.Write(text.data(), text.size());
  int finishError = file.Finish();
  return error != 0 ? error : finishError;
}

// Whether path is a partial map of ours: a plain file no longer than a map
// that holds nothing but the start of one (a run stopped dead may leave it
// empty or cut short).
bool IsOwnPartialMap(const std::string& path) {
  if (!platform::IsPlainFile(path)) return false;
  platform::OpenResult opened = platform::OpenSourceDevice(path);
  if (opened.device == nullptr || opened.device->SizeInBytes() > kLargestMap) return false;
  const std::string signature = std::string("# ") + MAP_CREATOR + "\n";
  std::string start(static_cast<std::size_t>(std::min<std::uint64_t>(opened.device->SizeInBytes(), signature.size())),
                    '\0');
  platform::ReadResult read = opened.device->ReadAt(0, start.data(), start.size());
  return read.error == 0 && read.bytesRead == start.size() && signature.compare(0, start.size(), start) == 0;
}

int CreatePartialMap(platform::OutputFile& file, const std::string& partial) {
  int error = file.Create(partial);
  if (error == EEXIST && IsOwnPartialMap(partial) && platform::RemoveFile(partial) == 0) error = file.Create(partial);
  return error;
}

}  // namespace

std::string MapPathFor(const std::string& imagePath) { return imagePath + ".map"; }

std::string PartialMapPathFor(const std::string& mapPath) { return mapPath + ".partial"; }

bool PartialMapIsInTheWay(const std::string& mapPath) {
  const std::string partial = PartialMapPathFor(mapPath);
  const int state = platform::CheckNewFile(partial);
  return (state == EEXIST || state == EISDIR) && !IsOwnPartialMap(partial);
}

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
  platform::OutputFile file;
  if (int error = file.Create(mapPath); error != 0) return error;
  int error = WriteMapFile(map, file, comments);
  if (error != 0) platform::RemoveFile(mapPath);
  return error;
}

int SaveRescueMap(const RescueMap& map, const std::string& mapPath, const std::vector<std::string>& comments) {
  const std::string partial = PartialMapPathFor(mapPath);
  platform::OutputFile file;
  if (int error = CreatePartialMap(file, partial); error != 0) return error;
  int error = WriteMapFile(map, file, comments);
  if (error == 0) error = platform::ReplaceFile(partial, mapPath);
  if (error != 0) platform::RemoveFile(partial);
  return error;
}
