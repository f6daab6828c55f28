#pragma once
// A stretch of bytes of a source, the unit in which the rescue and its map
// speak about the disk.
#include <cstdint>

struct BYTEEXTENT {
  std::uint64_t offset = 0;  // offset + length <= UINT64_MAX
  std::uint64_t length = 0;  // may be 0 only for "nothing"

  std::uint64_t End() const { return offset + length; }
  bool Holds(std::uint64_t position) const { return position >= offset && position - offset < length; }
  bool operator==(const BYTEEXTENT&) const = default;
};
