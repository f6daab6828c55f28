#pragma once
// The catalogue's table checked against the registered format descriptors:
// every line must be one pattern of a registered format, with that pattern's
// extension and category and the format's default size, and every pattern
// of every format must have its line. So no type ships without a recogniser
// that measures it, and no recogniser is left without its patterns.
#include <string>
#include <vector>

#include "engine/volume/file_signature.h"

// Problems found, one text each, naming the table line (records[i] is line lines[i]).
std::vector<std::string> CheckAgainstFormats(const std::vector<FILESIGNATURE>& records, const std::vector<int>& lines);
