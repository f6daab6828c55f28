#pragma once
// Wraps a source and fails every read that touches one of the chosen byte ranges
// with EIO, the way a disk with unreadable sectors does. Stands in for a failing
// disk in tests; a real one cannot be had on demand.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/source_device.h"

namespace platform {

class FaultySource final : public SourceDevice {
 public:
  FaultySource(std::shared_ptr<SourceDevice> inner, std::vector<ByteRange> bad)
      : inner_(std::move(inner)), bad_(std::move(bad)) {}
  ReadResult ReadAt(std::uint64_t offset, void* buffer, std::size_t count) override;
  std::uint64_t SizeInBytes() const override { return inner_->SizeInBytes(); }
  std::uint32_t SectorSize() const override { return inner_->SectorSize(); }
  bool IsBlockDevice() const override { return inner_->IsBlockDevice(); }
  SourceIdentity Identify() const override { return inner_->Identify(); }
  // How many reads were refused so far.
  std::uint64_t FailedReads() const { return failedReads_; }

 private:
  std::shared_ptr<SourceDevice> inner_;
  std::vector<ByteRange> bad_;
  std::uint64_t failedReads_ = 0;
};

}  // namespace platform
