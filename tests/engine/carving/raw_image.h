#pragma once
// A whole-disk source in memory for the signature search: files placed at
// known sectors between zeros or seeded noise, installed as the engine's
// source without a file system.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/carving/recognisers/carved_content.h"
#include "engine/carving/recognisers/claimed_sectors.h"
#include "engine/carving/recognisers/recognisers.h"
#include "engine/volume/file_signature.h"

class RawImage {
 public:
  explicit RawImage(std::size_t sectors, std::uint32_t sectorSize = 512);
  // Fills sectors [first, first + count) with pseudo-random bytes.
  void Noise(std::uint64_t first, std::uint64_t count, std::uint32_t seed);
  void Place(std::uint64_t sector, const std::vector<std::uint8_t>& bytes);
  std::vector<std::uint8_t>& bytes() { return bytes_; }
  // Resets the engine, empties the claimed sectors and makes this image the
  // source (FS_NONE) with the run flag set.
  void Install() const;

 private:
  std::vector<std::uint8_t> bytes_;
  std::uint32_t sectorSize_;
};

// A catalogue record made in code.
FILESIGNATURE MakeRecord(const std::string& extension, std::uint32_t typeNumber,
                         const std::vector<std::uint8_t>& pattern, std::uint16_t offset = 0,
                         const std::string& category = "Test");

// Big-endian helpers for the builders.
void PutBe16(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint16_t value);
void PutBe32(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value);
void PutLe16(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint16_t value);
void PutLe32(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value);
void PutText(std::vector<std::uint8_t>& bytes, std::size_t offset, const std::string& text);

// The sector the recogniser tests place their built files at.
inline constexpr std::uint64_t kAt = 4;

struct Measured {
  int accepted;
  std::uint64_t foundSize;
  std::uint64_t skipLength;
  int skipFlag;
  std::string extension;
};

// Runs the recogniser on the installed source's content from sector; the
// sectors walks claim are kept in claimed (when given) from call to call.
RecogniserResult RecogniseAt(Recogniser recogniser, std::uint64_t sector, CLAIMEDSECTORS* claimed = nullptr);

// Places file at sector kAt of an image with `after` sectors of noise (or
// zeros) behind it, runs the recogniser there and resets the engine.
Measured Measure(Recogniser recogniser, const std::vector<std::uint8_t>& file, std::uint64_t after = 16,
                 bool noise = true);
