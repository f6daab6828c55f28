// The one registration of every file system the engine reads. Recognition
// asks them in this order: a boot sector that passes as one of the FATs is
// that FAT (FAT12 and FAT16 exclude each other by their cluster count), even
// where the looser NTFS test would take it too.
#include "engine/filesystems/file_system_table.h"

#include <array>
#include <string>

#include "engine/exfat/exfat_file_system.h"
#include "engine/scan/fat_file_system.h"
#include "engine/scan/ntfs_file_system.h"

namespace {

const FatFileSystem kFat12(kFat12Variant);
const FatFileSystem kFat16(kFat16Variant);
const FatFileSystem kFat32(kFat32Variant);
const NtfsFileSystem kNtfs;
const ExfatFileSystem kExfat;

const std::array<const FileSystem*, 5> kFileSystems = {&kFat12, &kFat16, &kFat32, &kNtfs, &kExfat};

}  // namespace

std::span<const FileSystem* const> FileSystems() { return kFileSystems; }

const FileSystem* FindFileSystem(std::uint8_t kind) {
  for (const FileSystem* fileSystem : kFileSystems) {
    if (fileSystem->Kind() == kind) return fileSystem;
  }
  return nullptr;
}

std::string FileSystemNamesText() {
  std::string text;
  for (std::size_t i = 0; i < kFileSystems.size(); ++i) {
    if (i > 0) text += i + 1 == kFileSystems.size() ? " or " : ", ";
    text += kFileSystems[i]->Name();
  }
  return text;
}

const char* FileSystemName(std::uint8_t fileSystemKind) {
  const FileSystem* fileSystem = FindFileSystem(fileSystemKind);
  return fileSystem != nullptr ? fileSystem->Name() : "none";
}

VOLUMEINFO ToVolumeInfo(const VOLUMEGEOMETRY& geometry) {
  return ToVolumeInfo(geometry, FindFileSystem(geometry.fileSystemKind));
}

VOLUMEGEOMETRY GeometryFromVolumeInfo(const VOLUMEINFO& info) {
  return GeometryFromVolumeInfo(info, FindFileSystem(info.fileSystemKind));
}
