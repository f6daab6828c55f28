/*
 * Builds the file-type page's category list and the sentence on how many types will be searched.
 * Categories are deduplicated by linear search and then sorted.
 */
#include "frontend/file_type_texts.h"

#include <algorithm>

std::vector<std::string> FileTypeCategories(const std::vector<FILESIGNATURE>& list) {
  std::vector<std::string> categories;
  for (const FILESIGNATURE& record : list) {
    const std::string category = FieldText(record.category);
    if (std::find(categories.begin(), categories.end(), category) == categories.end()) categories.push_back(category);
  }
  std::sort(categories.begin(), categories.end());
  // Appended after the sort so that "All" always comes last, whatever it would sort as.
  categories.push_back(kAllCategories);
  return categories;
}

std::string SearchedTypesText(std::size_t selected, std::size_t total, const std::string& filter) {
  std::string text = std::to_string(selected) + " of " + std::to_string(total) + " file types will be searched";
  return text + (filter == kAllCategories ? "." : ", not only the " + filter + " types shown.");
}
