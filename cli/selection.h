#pragma once
// Choosing the items to save from the command line.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/volume/node.h"

// Refuses (UsageError) a --select pattern that is empty or malformed: a "["
// whose set of characters is never closed with "]", a set naming no
// character class ("[[:bogus:]]"), or a lone "\" at the end. The matcher
// would otherwise take such a pattern literally or match nothing, and the
// save would quietly hold less than was asked for.
void CheckGlobs(const std::vector<std::string>& globs);

// Checks the items below root to save: all of them when globs is empty, else
// every item whose path ("./folder/name", as the tree output shows it) or the
// same path without "./" matches one of the shell-style globs, together with
// the folders above it and, for a folder, everything inside it. Returns the
// number of items checked.
std::uint64_t MarkSelection(NODE* root, const std::vector<std::string>& globs);
