#pragma once
// The words for what a save did beside its figures.
#include <string>

#include "engine/scan/extraction.h"

namespace frontend {

// The renamed items, for the person: a line saying why, then one line each
// ("PATH (named NAME on the disk)"); empty when none was renamed.
std::string DescribeRenamed(const SAVEREPORT& report);

}  // namespace frontend
