#pragma once
// Small FAT volumes built in memory byte by byte, for the directories and
// FATs no formatting tool will write: damaged chains, hostile entries,
// long-name runs at a cluster's end. The geometry comes from the boot-sector
// builders; the image holds only as far as the test writes, and the rest of
// the volume reads as zeros.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/volume/node.h"
#include "engine/volume/volume_info.h"

using EntryBytes = std::array<std::uint8_t, 32>;

// A short entry; name11 is the 11 name bytes as stored ("FILE    TXT").
EntryBytes ShortEntry(const std::string& name11, std::uint8_t attributes, std::uint32_t cluster,
                      std::uint32_t size = 0, std::uint8_t caseFlags = 0);
// The long-name entries for name, in disk order (last piece first), each with
// sequence byte and checksum as a writer would set them.
std::vector<EntryBytes> LongNameEntries(const std::u16string& name);

// One directory cluster (or root area) filled entry by entry.
class DirectoryBytes {
 public:
  explicit DirectoryBytes(std::size_t size) : bytes_(size, 0) {}
  DirectoryBytes& Add(const EntryBytes& entry);
  DirectoryBytes& Add(const std::vector<EntryBytes>& entries);
  // "." naming self and ".." naming parent, as a subdirectory opens.
  DirectoryBytes& Dots(std::uint32_t self, std::uint32_t parent);
  // Moves the write position to entry index.
  DirectoryBytes& At(std::size_t index);
  std::size_t EntryCount() const { return bytes_.size() / 32; }
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
  std::size_t position_ = 0;
};

class FatTestVolume {
 public:
  // sectorsPerFat 0 keeps the boot-sector builder's.
  explicit FatTestVolume(FileSystemKind kind, std::uint16_t bytesPerSector = 512, std::uint32_t sectorsPerFat = 0);
  std::uint32_t ClusterBytes() const { return bytesPerSector_ * sectorsPerCluster_; }
  // The root directory's size in bytes: the fixed area on FAT12 and FAT16, one cluster on FAT32.
  std::uint32_t RootBytes() const;
  // Sector where cluster begins, by the test's own arithmetic.
  std::uint64_t ClusterSector(std::uint32_t cluster) const;
  void SetFatEntry(std::uint32_t cluster, std::uint32_t value);
  // Links the clusters in order and ends the chain with the end mark.
  void Chain(const std::vector<std::uint32_t>& clusters);
  void WriteCluster(std::uint32_t cluster, const std::vector<std::uint8_t>& bytes);
  void WriteRoot(const std::vector<std::uint8_t>& bytes);
  // Installs the image as the engine's source and recognises it.
  void Mount();

 private:
  void WriteAt(std::uint64_t offset, const std::vector<std::uint8_t>& bytes);
  FileSystemKind kind_;
  std::uint32_t bytesPerSector_;
  std::uint32_t sectorsPerCluster_;
  std::uint32_t reservedSectors_;
  std::uint32_t sectorsPerFat_;
  std::uint32_t rootEntries_;  // 0 on FAT32
  std::vector<std::uint8_t> image_;
};

// Every node below root by its path ("Docs/old.txt"), names in UTF-8.
std::map<std::string, const NODE*> NodesByPath(const NODE* root);
