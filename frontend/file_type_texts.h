#pragma once
// The wizard's file-type page as every desktop front end shows it: the
// catalogue's categories, the line saying how many types the search runs,
// and the range of the File Size.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/volume/file_signature.h"

inline constexpr char kAllCategories[] = "All";
inline constexpr std::uint64_t kLargestFileSize = 4294967296ULL;  // 4 GB
inline constexpr char kFileSizeRangeText[] = "Please provide value in range of 1KB to 4GB";

// A fixed-size text field of a record, up to its first NUL.
template <std::size_t N>
std::string FieldText(const char (&field)[N]) {
  std::size_t length = 0;
  while (length < N && field[length] != '\0') ++length;
  return std::string(field, length);
}

// The categories of list, sorted, then "All".
std::vector<std::string> FileTypeCategories(const std::vector<FILESIGNATURE>& list);
// "3 of 120 file types will be searched." or, with a filter other than
// "All", "..., not only the Pictures types shown."
std::string SearchedTypesText(std::size_t selected, std::size_t total, const std::string& filter);
