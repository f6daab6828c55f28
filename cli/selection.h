#pragma once
// Choosing the items to save from the command line.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/volume/node.h"

// Checks the items below root to save: all of them when globs is empty, else
// every item whose path ("./folder/name", as the tree output shows it) or the
// same path without "./" matches one of the shell-style globs, together with
// the folders above it and, for a folder, everything inside it. Returns the
// number of items checked.
std::uint64_t MarkSelection(NODE* root, const std::vector<std::string>& globs);
