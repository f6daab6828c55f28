/*
 * Marks catalogue records as selected by extension, comparing case-insensitively.
 */
#include "engine/carving/signature_selection.h"

#include <algorithm>
#include <cctype>


namespace {

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

}  // namespace

bool SelectByExtensions(std::vector<FILESIGNATURE>& catalogue, const std::vector<std::string>& extensions,
                        bool allTypes, std::string& error) {
  // With neither option given, the catalogue's own selected flags stay.
  if (!allTypes && extensions.empty()) return true;
  // Flags are reset first, so only named extensions stay selected. An unknown extension returns at
  // once, leaving the flags changed so far.
  for (FILESIGNATURE& record : catalogue) record.selected = allTypes ? 1 : 0;
  for (const std::string& wanted : extensions) {
    bool known = false;
    for (FILESIGNATURE& record : catalogue) {
      // One extension can select several records.
      if (Lower(record.extension) != Lower(wanted)) continue;
      record.selected = 1;
      known = true;
    }
    if (!known) {
      error = "no file type in the catalogue has the extension '" + wanted + "'";
      return false;
    }
  }
  return true;
}
