#pragma once
// Small volumes made by the real tools, holding live and deleted files, for
// tests that scan a volume and something made from it.
#include <filesystem>
#include <string>

// A 32 MiB FAT16 volume: DCIM holds four photos, two of them deleted, and a
// deleted notes.txt at the root. Needs dosfstools and mtools.
void MakeFatWithDeletedFiles(const std::filesystem::path& volume, const std::filesystem::path& scratch);

// A 16 MiB NTFS volume: Documents holds four reports, two of them deleted.
// Needs ntfs-3g and a FUSE mount; returns why it could not be made, or "".
std::string MakeNtfsWithDeletedFiles(const std::filesystem::path& volume, const std::filesystem::path& scratch);
