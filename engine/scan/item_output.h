#pragma once
// The writers' view of one output file: the bytes of a stream in order, cut at
// the item's size. A failed write is never passed over: it raises WriteFailure
// after the host has been shown the system's text.
#include <cstdint>

#include "engine/volume/byte_reader.h"
#include "platform/destination.h"

class ItemOutput {
 public:
  ItemOutput(platform::OutputFile& file, std::uint64_t size) : file_(file), size_(size), zeroFrom_(size) {}
  // Appends bytes; whatever lies beyond the size is dropped.
  void Put(ByteSpan bytes);
  // Appends count zero bytes (a hole: nothing is written for them).
  void PutZeros(std::uint64_t count);
  // Bytes from offset on are put as zeros whatever the source holds there
  // (NTFS data past a stream's initialized size).
  void ZeroFrom(std::uint64_t offset) { zeroFrom_ = offset < size_ ? offset : size_; }
  // Fills up to the size with zeros, so the output is exactly size bytes.
  void PadToSize() { PutZeros(Remaining()); }
  std::uint64_t Position() const { return file_.Position(); }
  std::uint64_t Remaining() const { return size_ - Position(); }
  bool Full() const { return Position() >= size_; }

 private:
  platform::OutputFile& file_;
  std::uint64_t size_;      // Position() <= size_ always
  std::uint64_t zeroFrom_;  // <= size_
};

// Shows the system's text for error in an "Error" box and raises WriteFailure.
[[noreturn]] void RaiseWriteFailure(int error);

// Reads byteCount bytes of the source from firstSector on, in reads of at most
// kCopyStep bytes, and puts them; stops early once the output is full.
void CopySectors(ItemOutput& out, std::uint64_t firstSector, std::uint64_t byteCount);
inline constexpr std::uint32_t kCopyStep = 1u << 20;
