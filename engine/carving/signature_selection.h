#pragma once
// Getting the signature search ready without the file-type page: the command
// line and tests choose types by extension and give the File Size as text.
#include <string>
#include <vector>

// Loads the catalogue (catalogueFile, or the default places when empty),
// selects the records whose extension is in extensions (ignoring case), every
// record when allTypes is set, or the catalogue's own preselection when
// neither is given, and stores the selected list in session.signatureList.
// Returns 1 when ready; 0 with a message in error otherwise (catalogue
// missing or empty, an extension no record has, a size outside 1 KB … 4 GB,
// nothing selected).
int PrepareSignatureSearch(const std::vector<std::string>& extensions, bool allTypes, const std::string& sizeText,
                           const std::string& unit, const std::string& catalogueFile, std::string& error);

// Loads the catalogue for display: catalogueFile, or the default places.
// Returns 1 with session.signatureList holding it; 0 with error set.
int LoadCatalogueForListing(const std::string& catalogueFile, std::string& error);
