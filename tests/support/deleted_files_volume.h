#pragma once
// Small volumes made by the real tools, holding live and deleted files, for
// tests that scan a volume and something made from it.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// A 32 MiB FAT16 volume: DCIM holds four photos, two of them deleted, and a
// deleted notes.txt at the root. Needs dosfstools and mtools.
void MakeFatWithDeletedFiles(const std::filesystem::path& volume, const std::filesystem::path& scratch);

// A 16 MiB NTFS volume: Documents holds four reports, two of them deleted.
// Needs ntfs-3g and a FUSE mount; returns why it could not be made, or "".
std::string MakeNtfsWithDeletedFiles(const std::filesystem::path& volume, const std::filesystem::path& scratch);

// A file of a volume made by MakeNtfsWithSpilledFiles.
struct SPILLEDFILE {
  std::string name;
  std::vector<std::uint8_t> bytes;
  std::uint32_t record = 0;  // its base record's number
  bool deleted = false;
};

// Writes files (of whole 4 KiB clusters) into folder, on a mounted NTFS
// volume, a cluster of each in turn, so every file's clusters lie between the
// others' and its runs outgrow its record; notes each file's record number.
// False when a write failed.
bool GrowFilesInTurns(const std::filesystem::path& folder, std::vector<SPILLEDFILE>& files);

// A 48 MiB NTFS volume on which four files of 2,048,000 bytes were grown a
// cluster at a time in turns, so their runs outgrew their records and went on
// in extension records behind attribute lists; then the first and the third
// were deleted, which cuts their lists back to the base record and frees the
// extension records. Needs ntfs-3g and a FUSE mount; returns why it could not
// be made, or "".
std::string MakeNtfsWithSpilledFiles(const std::filesystem::path& volume, const std::filesystem::path& scratch,
                                     std::vector<SPILLEDFILE>& files);
