#pragma once
// The one registration of every file system the engine reads, and what is
// asked of all of them by kind.
#include <cstdint>
#include <span>
#include <string>

#include "engine/volume/file_system.h"
#include "engine/volume/volume_geometry.h"

// The registered file systems, in the order recognition asks them.
std::span<const FileSystem* const> FileSystems();
// The file system of a kind; null for FS_NONE and unknown kinds.
const FileSystem* FindFileSystem(std::uint8_t kind);
// The registered file systems' names in words: "FAT12, FAT16, FAT32, NTFS or exFAT".
std::string FileSystemNamesText();
// The name a file-system kind is shown under ("FAT12", "FAT16", "FAT32", "NTFS", "exFAT", "none").
const char* FileSystemName(std::uint8_t fileSystemKind);

// The stored record of a geometry, and the geometry a stored record
// describes, with the fields of the file system of its kind.
VOLUMEINFO ToVolumeInfo(const VOLUMEGEOMETRY& geometry);
VOLUMEGEOMETRY GeometryFromVolumeInfo(const VOLUMEINFO& info);
