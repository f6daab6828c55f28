#include "engine/carving/signature_selection.h"

#include <algorithm>
#include <cctype>

#include "engine/carving/signature_catalogue.h"
#include "engine/session/session.h"

namespace {

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// Marks the records to search for; false with error when an extension names no record.
bool MarkSelection(std::vector<FILESIGNATURE>& catalogue, const std::vector<std::string>& extensions,
                   bool allTypes, std::string& error) {
  if (!allTypes && extensions.empty()) return true;
  for (FILESIGNATURE& record : catalogue) record.selected = allTypes ? 1 : 0;
  for (const std::string& wanted : extensions) {
    bool known = false;
    for (FILESIGNATURE& record : catalogue) {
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

}  // namespace

int LoadCatalogueForListing(const std::string& catalogueFile, std::string& error) {
  FreeSignatureList();
  int opened = catalogueFile.empty() ? OpenSignatureCatalogue() : OpenSignatureCatalogueAt(catalogueFile);
  if (!opened) {
    error = "Failed to retrieve signatures information (" +
            (catalogueFile.empty() ? SignatureCataloguePath() : catalogueFile) + ")";
    return 0;
  }
  int loaded = LoadSignatureCatalogue();
  session.catalogue.reset();
  if (!loaded) {
    error = "the signature catalogue " + SignatureCataloguePath() + " holds no file types";
    return 0;
  }
  return 1;
}

int PrepareSignatureSearch(const std::vector<std::string>& extensions, bool allTypes, const std::string& sizeText,
                           const std::string& unit, const std::string& catalogueFile, std::string& error) {
  std::uint64_t bytes = FileSizeInBytes(sizeText, unit);
  if (bytes < 1 || bytes > 4294967296ULL) {
    error = "Please provide value in range of 1KB to 4GB";
    return 0;
  }
  if (!LoadCatalogueForListing(catalogueFile, error)) return 0;
  std::vector<FILESIGNATURE> catalogue = std::move(session.signatureList);
  session.signatureList.clear();
  if (!MarkSelection(catalogue, extensions, allTypes, error)) return 0;
  std::uint32_t count = 0;
  session.signatureList = BuildSelectedSignatures(catalogue, sizeText, unit, count);
  if (count == 0) {
    error = "no file type is selected";
    return 0;
  }
  return 1;
}
