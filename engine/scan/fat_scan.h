#pragma once
// Rebuilding the folder tree of a FAT16 or FAT32 volume from its directories.
#include <cstdint>
#include <unordered_set>

#include "engine/scan/scan_job.h"
#include "engine/volume/node.h"

// Reads folder's directory and every folder below it. Returns whether the
// scan ran to its end (0 when it was stopped). Sectors that cannot be read
// are passed over and recorded in the job's operation.
int ScanFatFolder(SCANJOB& job, NODE* folder);

// Reads the clusters of folder's directory and adds its children. Lost (id 0)
// reads as empty. readClusters holds the clusters already read as directory
// contents during this scan: a cluster belongs to one directory only, so the
// chain is read up to the first of them, and the clusters read are added.
// What could not be read goes to unread. Returns 1.
int ReadFatDirectory(const Volume& volume, NODE* folder, std::unordered_set<std::uint32_t>& readClusters,
                     READREPORT& unread);
