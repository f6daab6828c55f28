#pragma once
// Files built on the TIFF structure (plain TIFF, CR2, NEF): a header, a chain
// of image file directories and data those directories point to. The length
// of such a file is the furthest end of the data its valid directories
// reference. The family's members differ only in the switches below.
#include <cstdint>

#include "engine/carving/recognisers/recognisers.h"

struct TIFFOPTIONS {
  bool forceLittleEndian = false;  // ignore the header's byte order
  std::uint16_t maxEntries = 50;   // a directory with more entries is bad
  bool strictCheck = true;         // offsets must be even as well
  bool followSubDirectories = false;  // walk the SubIFDs (tag 330) after the chain
  bool useTiles = true;            // tags 324/325 count besides 273/279
};

// Walks the directories of the content and measures it; accepted (with the
// skip) when some valid directory references data. Raw files that keep TIFF's
// magic number (DNG, ARW, NEF, PEF) are named by their first directory.
RecogniserResult MeasureTiffStructure(CarvedContent& content, const TIFFOPTIONS& options);
