#pragma once
// Whole disks made by the real partitioning and formatting tools: an MBR
// table by sfdisk with primary and logical partitions, each holding a volume
// made by mkfs.vfat (on its offset) or mkntfs (made apart and copied in).
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct DISKVOLUME {
  std::uint64_t startSector;  // 512-byte sectors from the disk's start
  std::uint64_t sectorCount;  // of the partition
  std::string fileSystem;     // "FAT12", "FAT16", "FAT32" or "NTFS"
  std::string label;
};

// 64 MiB: FAT32 "FATTHIRTY2" at 2048, NTFS "NTFSVOL" at 43008, then an
// extended partition holding FAT12 "TWELVE" at 61440 and a FAT16 "SIXTEEN" of
// 32768 sectors (its size in the 16-bit field) at 67584. Needs fdisk,
// dosfstools and ntfs-3g; returns the volumes in table order.
std::vector<DISKVOLUME> MakeMbrDiskWithVolumes(const std::filesystem::path& disk, const std::filesystem::path& scratch);

// Zeroes count 512-byte sectors of file from sector on.
void ZeroSectors(const std::filesystem::path& file, std::uint64_t sector, std::uint64_t count);
