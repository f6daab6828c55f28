#pragma once
// A source over bytes in memory, read exactly as a device is read. Tests and
// fuzzers use it to feed the engine images without touching the file system.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/source_device.h"

namespace platform {

class MemorySource final : public SourceDevice {
 public:
  explicit MemorySource(std::vector<std::uint8_t> bytes, std::uint32_t sectorSize = 512)
      : bytes_(std::move(bytes)), sectorSize_(sectorSize), size_(bytes_.size()) {}
  // A source of size bytes whose first bytes are given and whose rest reads
  // as zeros: a large volume of which a test writes only the start.
  MemorySource(std::vector<std::uint8_t> bytes, std::uint32_t sectorSize, std::uint64_t size)
      : bytes_(std::move(bytes)), sectorSize_(sectorSize), size_(std::max<std::uint64_t>(size, bytes_.size())) {}
  ReadResult ReadAt(std::uint64_t offset, void* buffer, std::size_t count) override;
  std::uint64_t SizeInBytes() const override { return size_; }
  std::uint32_t SectorSize() const override { return sectorSize_; }
  bool IsBlockDevice() const override { return false; }

 private:
  std::vector<std::uint8_t> bytes_;
  std::uint32_t sectorSize_;
  std::uint64_t size_;  // >= bytes_.size()
};

}  // namespace platform
