#pragma once
// Whether an image fits where it is to be written. An image can be smaller
// on disk than the source (areas never read, and blocks of zeros, are left
// as holes), but only on a file system that keeps holes, and only the person
// knows whether the drive is empty or damaged enough; so a destination with
// less room than the source is refused, or, where holes are kept, offered
// for confirmation.
#include <cstdint>
#include <optional>
#include <string>

struct IMAGESPACE {
  std::uint64_t needed = 0;                // bytes the image may still take
  std::optional<std::uint64_t> available;  // bytes free at the destination; nothing when unknown
  bool keepsHoles = false;                 // the destination's file system keeps sparse files

  bool Enough() const { return available && *available >= needed; }
  // Short of room, but a sparse image may still fit: ask the person.
  bool Askable() const { return !Enough() && available && keepsHoles; }
};

// The room for an image of imageBytes at imagePath; when resuming, what the
// earlier image already occupies counts as taken.
IMAGESPACE CheckImageSpace(const std::string& imagePath, std::uint64_t imageBytes, bool resume);

// "the destination has 1.2 GB free, the image needs 4.0 GB" and the like.
std::string DescribeImageSpace(const IMAGESPACE& space);
// A byte count in the largest unit that keeps it at 1 or more: "512 bytes", "1.5 KB", "3.0 GB".
std::string DescribeBytes(std::uint64_t bytes);
