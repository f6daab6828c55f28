/*
 * Works out how much room an image still needs at its destination and phrases byte counts for
 * messages. When resuming, the space the existing file already occupies is subtracted, clamped at
 * zero; an unknown allocation counts as nothing taken.
 */
#include "engine/imaging/image_space.h"

#include <cstdio>

#include "platform/destination.h"
#include "platform/image_file.h"

namespace {

std::string FolderOf(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  // A bare file name lies in the current folder, and "/img" yields the root rather than an empty
  // folder.
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

IMAGESPACE CheckImageSpace(const std::string& imagePath, std::uint64_t imageBytes, bool resume) {
  IMAGESPACE space;
  std::string folder = FolderOf(imagePath);
  space.needed = imageBytes;
  if (resume) {
    std::uint64_t taken = platform::AllocatedBytesOf(imagePath).value_or(0);
    space.needed = taken < imageBytes ? imageBytes - taken : 0;
  }
  space.available = platform::FreeBytes(folder);
  space.keepsHoles = platform::KeepsSparseFiles(folder).value_or(false);
  return space;
}

std::string DescribeBytes(std::uint64_t bytes) {
  static const char* const kUnits[] = {"KB", "MB", "GB", "TB", "PB"};
  if (bytes < 1024) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
  // The value starts in KB and is divided by 1024 while it stays at 1024 or more, stopping at PB.
  // For example, 1,572,864 bytes gives 1.5 MB.
  double value = static_cast<double>(bytes) / 1024;
  std::size_t unit = 0;
  while (value >= 1024 && unit + 1 < std::size(kUnits)) {
    value /= 1024;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.1f %s", value, kUnits[unit]);
  return text;
}

std::string DescribeImageSpace(const IMAGESPACE& space) {
  std::string free = space.available ? DescribeBytes(*space.available) + " free" : "no known free space";
  return "the destination has " + free + ", the image needs " + DescribeBytes(space.needed);
}
