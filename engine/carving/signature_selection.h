#pragma once
// Choosing file types without the file-type page: the command line and tests
// choose them by extension.
#include <string>
#include <vector>

#include "engine/volume/file_signature.h"

// Selects the records whose extension is in extensions (ignoring case), or
// every record when allTypes is set; leaves the catalogue's own preselection
// when neither is given. False, with error set, when an extension names no
// record.
bool SelectByExtensions(std::vector<FILESIGNATURE>& catalogue, const std::vector<std::string>& extensions,
                        bool allTypes, std::string& error);
