#pragma once
// Rebuilding the folder tree of a FAT16 or FAT32 volume from its directories.
#include <cstdint>
#include <unordered_set>

#include "engine/volume/node.h"

// Reads folder's directory and every folder below it. Returns the run flag.
// A read failure propagates as ReadFailure.
int ScanFatFolder(NODE* folder);

// Reads the clusters of folder's directory and adds its children. Lost (id 0)
// reads as empty. readClusters holds the clusters already read as directory
// contents during this scan: a cluster belongs to one directory only, so the
// chain is read up to the first of them, and the clusters read are added.
// Returns 1; a read failure propagates as ReadFailure.
int ReadFatDirectory(NODE* folder, std::unordered_set<std::uint32_t>& readClusters);
