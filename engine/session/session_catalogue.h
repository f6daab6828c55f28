#pragma once
// The session's catalogue of file types: opening the `Signature` file,
// reading it into session.signatureList, and the list the signature search
// is given.
#include <string>
#include <vector>

// Opens the catalogue read-only into session.catalogue from the first of
// CataloguePlaces() that opens. Returns 1 when it is open.
int OpenSignatureCatalogue();
// Opens the given catalogue file instead. Returns 1 when it is open.
int OpenSignatureCatalogueAt(const std::string& path);
// The path OpenSignatureCatalogue opened, or the paths it tried when it failed.
const std::string& SignatureCataloguePath();

// Reads every record of the open catalogue into session.signatureList, in file
// order. Returns non-zero when the list is non-empty afterwards.
int LoadSignatureCatalogue();
// Empties the signature-list slot.
void FreeSignatureList();

// Loads the catalogue for display: catalogueFile, or the default places.
// Returns 1 with session.signatureList holding it; 0 with error set.
int LoadCatalogueForListing(const std::string& catalogueFile, std::string& error);

// Loads the catalogue (catalogueFile, or the default places when empty),
// selects the records whose extension is in extensions (ignoring case), every
// record when allTypes is set, or the catalogue's own preselection when
// neither is given, and stores the selected list in session.signatureList.
// Returns 1 when ready; 0 with a message in error otherwise (catalogue
// missing or empty, an extension no record has, a size outside 1 KB … 4 GB,
// nothing selected).
int PrepareSignatureSearch(const std::vector<std::string>& extensions, bool allTypes, const std::string& sizeText,
                           const std::string& unit, const std::string& catalogueFile, std::string& error);
