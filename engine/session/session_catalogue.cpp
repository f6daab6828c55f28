/*
 * Opens the signature catalogue into the global session, reads its records into
 * session.signatureList and narrows that list for a signature search. OpenSignatureCatalogue tries
 * each default place through OpenSignatureCatalogueAt; LoadCatalogueForListing opens, reads and
 * then closes the catalogue; PrepareSignatureSearch checks the size, loads through
 * LoadCatalogueForListing and replaces the list with only the selected records.
 */
#include "engine/session/session_catalogue.h"

#include "engine/carving/signature_catalogue.h"
#include "engine/carving/signature_selection.h"
#include "engine/session/session.h"

int OpenSignatureCatalogueAt(const std::string& path) {
  // Dropping the old catalogue first means a failed open leaves none open.
  session.catalogue.reset();
  platform::OpenResult opened = platform::OpenSourceDevice(path);
  if (opened.device == nullptr) return 0;
  session.catalogue = std::move(opened.device);
  session.cataloguePath = path;
  return 1;
}

int OpenSignatureCatalogue() {
  const std::vector<std::string> places = CataloguePlaces();
  for (const std::string& place : places) {
    if (OpenSignatureCatalogueAt(place)) return 1;
  }
  // On failure the first two places are recorded for the error message, so CataloguePlaces must
  // give at least two.
  session.cataloguePath = places[0] + " or " + places[1];
  return 0;
}

const std::string& SignatureCataloguePath() { return session.cataloguePath; }

int LoadSignatureCatalogue() {
  session.signatureList.clear();
  if (session.catalogue == nullptr) return 0;
  ReadSignatureRecords(*session.catalogue, session.signatureList);
  return session.signatureList.empty() ? 0 : 1;
}

void FreeSignatureList() { session.signatureList.clear(); }

int LoadCatalogueForListing(const std::string& catalogueFile, std::string& error) {
  FreeSignatureList();
  int opened = catalogueFile.empty() ? OpenSignatureCatalogue() : OpenSignatureCatalogueAt(catalogueFile);
  if (!opened) {
    error = "Failed to retrieve signatures information (" +
            (catalogueFile.empty() ? SignatureCataloguePath() : catalogueFile) + ")";
    return 0;
  }
  int loaded = LoadSignatureCatalogue();
  // Closed once read; the records stay in session.signatureList.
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
  // Selection works on a local copy, so a failed selection leaves the session list empty; clear
  // makes the moved-from vector certainly empty.
  std::vector<FILESIGNATURE> catalogue = std::move(session.signatureList);
  session.signatureList.clear();
  if (!SelectByExtensions(catalogue, extensions, allTypes, error)) return 0;
  std::uint32_t count = 0;
  session.signatureList = BuildSelectedSignatures(catalogue, sizeText, unit, count);
  if (count == 0) {
    error = "no file type is selected";
    return 0;
  }
  return 1;
}
