#pragma once
// Whether a deleted file's data still lies untouched where the extraction
// would read it, judged cheaply from the volume's own allocation records: the
// FAT entries of its clusters on FAT volumes, the cluster bitmap ($Bitmap) on
// NTFS. A cluster that another file took and gave back looks free again, so
// "intact" means "as far as the allocation records can tell".
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "engine/volume/byte_reader.h"
#include "engine/volume/file_system.h"
#include "engine/volume/node.h"
#include "engine/volume/volume.h"

// Judges the items of one volume. It keeps the allocation records it read
// (at most 16 MiB, then it starts afresh), so judging many files costs few
// reads; after one read failure it judges nothing more: a failing disk is not
// asked again. Reads are quiet: a sector that cannot be read leaves the file
// unjudged, and nobody is told (the scan has told the person already).
class IntactJudge {
 public:
  explicit IntactJudge(const Volume& volume) : volume_(volume) {}

  const Volume& JudgedVolume() const { return volume_; }
  DataIntactness Judge(const NODE& node);

  // For file systems: count sectors from first, read once and kept. Raises
  // Unreadable when they cannot be read.
  ByteSpan KeptSectors(std::uint64_t first, std::uint32_t count);
  // For file systems: their own loaded records (NTFS: where $Bitmap lies).
  VOLUMESTATE* Extra() const { return extra_.get(); }
  void SetExtra(std::unique_ptr<VOLUMESTATE> extra) { extra_ = std::move(extra); }

  struct Unreadable : std::runtime_error {
    Unreadable() : std::runtime_error("unreadable while judging") {}
  };

 private:
  const Volume& volume_;
  std::unordered_map<std::uint64_t, std::vector<std::uint8_t>> sectors_;  // by first sector
  std::size_t keptBytes_ = 0;
  bool readFailed_ = false;
  std::unique_ptr<VOLUMESTATE> extra_;
};
