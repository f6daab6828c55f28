// The one registration of every file system the engine reads. Recognition
// asks them in this order: a boot sector that passes as FAT16 is FAT16.
#include <array>

#include "engine/exfat/exfat_file_system.h"
#include "engine/scan/fat_file_system.h"
#include "engine/scan/ntfs_file_system.h"
#include "engine/volume/file_system.h"

namespace {

const FatFileSystem kFat16(FS_FAT16);
const FatFileSystem kFat32(FS_FAT32);
const NtfsFileSystem kNtfs;
const ExfatFileSystem kExfat;

const std::array<const FileSystem*, 4> kFileSystems = {&kFat16, &kFat32, &kNtfs, &kExfat};

}  // namespace

std::span<const FileSystem* const> FileSystems() { return kFileSystems; }

const FileSystem* FindFileSystem(std::uint8_t kind) {
  for (const FileSystem* fileSystem : kFileSystems) {
    if (fileSystem->Kind() == kind) return fileSystem;
  }
  return nullptr;
}

const char* FileSystemName(std::uint8_t fileSystemKind) {
  const FileSystem* fileSystem = FindFileSystem(fileSystemKind);
  return fileSystem != nullptr ? fileSystem->Name() : "none";
}
