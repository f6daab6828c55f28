#pragma once
// Disks in memory, written structure by structure the way partitioning tools
// lay them out, so each test can damage the one thing it is about.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/volume/source_view.h"
#include "platform/memory_source.h"

struct GPTPART {
  std::uint64_t first;
  std::uint64_t last;  // inclusive
  std::string name;    // ASCII
};

class DiskBuilder {
 public:
  DiskBuilder(std::uint64_t sectors, std::uint32_t sectorSize = 512)
      : sectorSize_(sectorSize), bytes_(sectors * sectorSize) {}

  // Slot 0-3 of the MBR at sector 0, which gets its signature.
  void MbrEntry(int slot, std::uint8_t type, std::uint32_t first, std::uint32_t count);
  // An EBR at sector ebr: a logical partition relStart sectors after it, and a
  // link to the EBR nextRel sectors after the extended partition's start (no
  // link when nextRel is 0).
  void Ebr(std::uint64_t ebr, std::uint32_t relStart, std::uint32_t count, std::uint32_t nextRel);
  // A protective MBR, the primary header at sector 1 with its entries at 2,
  // and the backup entries and header at the disk's end, CRCs set.
  void Gpt(const std::vector<GPTPART>& parts, std::uint32_t entryCount = 128);
  std::uint64_t BackupHeaderSector() const { return bytes_.size() / sectorSize_ - 1; }

  std::uint8_t& At(std::uint64_t byte) { return bytes_.at(byte); }
  std::uint64_t SectorOffset(std::uint64_t sector) const { return sector * sectorSize_; }
  void Zero(std::uint64_t sector) { std::fill_n(bytes_.begin() + SectorOffset(sector), sectorSize_, 0); }
  // A source over the image; its own sector size is always 512, as an image file's is.
  std::unique_ptr<platform::MemorySource> Source() const { return std::make_unique<platform::MemorySource>(bytes_); }
  SourceView View() const { return SourceView(Source()); }

 private:
  void WriteGptCopy(std::uint64_t headerLba, std::uint64_t alternateLba, std::uint64_t entriesLba,
                    const std::vector<std::uint8_t>& entries, std::uint32_t entryCount);
  std::uint32_t sectorSize_;
  std::vector<std::uint8_t> bytes_;
};

// The GUID of "Microsoft basic data" as stored on disk.
extern const std::uint8_t kBasicDataGuid[16];
