#pragma once
// Rebuilding the folder tree of a FAT16 or FAT32 volume from its directories.
#include "engine/volume/node.h"

// Reads folder's directory and every folder below it. Returns the run flag.
// A read failure propagates as ReadFailure.
int ScanFatFolder(NODE* folder);
