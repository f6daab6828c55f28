/*
 * Builds disk images in memory sector by sector for carving tests, and writes integers and text
 * into byte buffers at given offsets. A RawImage's byte vector grows as files or noise are placed.
 * Install hands the engine a padded copy, so changes made to the image after Install do not reach
 * the engine. RecogniseAt runs one recogniser over the installed session volume and passes a
 * claimed-sector set in and back out. Measure runs construction, placement, Install and
 * RecogniseAt in that order, then resets the engine.
 */
#include "tests/engine/carving/raw_image.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "engine/carving/recognisers/claimed_sectors.h"
#include "engine/session/session.h"
#include "engine/session/source_open.h"
#include "platform/memory_source.h"
#include "tests/support/recording_host.h"
#include "tests/support/tools.h"

// The image starts as all zeros. Place may later grow the vector past sectors * sectorSize.
RawImage::RawImage(std::size_t sectors, std::uint32_t sectorSize)
    : bytes_(sectors * sectorSize, 0), sectorSize_(sectorSize) {}

void RawImage::Noise(std::uint64_t first, std::uint64_t count, std::uint32_t seed) {
  // The noise goes through Place, so noise past the current end grows the image just as a placed
  // file would.
  std::vector<std::uint8_t> noise = SeededBytes(count * sectorSize_, seed);
  Place(first, noise);
}

void RawImage::Place(std::uint64_t sector, const std::vector<std::uint8_t>& bytes) {
  // This is a byte offset, not a sector index: sector 4 with 512-byte sectors gives 2048. The
  // bytes need not fill whole sectors.
  std::size_t at = sector * sectorSize_;
  // Growing with zeros keeps a file that runs past the end whole. The image may then end in the
  // middle of a sector, which Install pads.
  if (at + bytes.size() > bytes_.size()) bytes_.resize(at + bytes.size());
  std::copy(bytes.begin(), bytes.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(at));
}

void RawImage::Install() const {
  ResetEngine();
  // Install works on a copy, so the image stays usable and the const method leaves bytes_
  // untouched.
  std::vector<std::uint8_t> copy = bytes_;
  // Rounds the size up to whole sectors: 1000 bytes with 512-byte sectors becomes (1000 + 511) /
  // 512 * 512 = 1024.
  copy.resize((copy.size() + sectorSize_ - 1) / sectorSize_ * sectorSize_);
  EngineSession::UseWholeDisk(std::make_unique<platform::MemorySource>(std::move(copy), sectorSize_));
  // Set after the reset and the source change. RecogniseAt copies this flag into each search.
  session.runFlag = 1;
}

FILESIGNATURE MakeRecord(const std::string& extension, std::uint32_t typeNumber,
                         const std::vector<std::uint8_t>& pattern, std::uint16_t offset, const std::string& category) {
  // Zero-initialised, so any field not set below, and the tail of each name array, stays zero.
  FILESIGNATURE record{};
  record.selected = 1;
  // The length is stored in 8 bits, so the pattern must be at most 255 bytes and must fit
  // record.pattern.
  record.patternLength = static_cast<std::uint8_t>(pattern.size());
  record.patternOffset = offset;
  std::copy(pattern.begin(), pattern.end(), record.pattern);
  // Copying at most size - 1 characters leaves the last byte as the terminator. The extension also
  // serves as the type name.
  std::strncpy(record.typeName, extension.c_str(), sizeof record.typeName - 1);
  std::strncpy(record.extension, extension.c_str(), sizeof record.extension - 1);
  std::strncpy(record.category, category.c_str(), sizeof record.category - 1);
  record.typeNumber = typeNumber;
  record.defaultSize = 1;
  return record;
}

namespace {
// Only grows the buffer, never shrinks it, so bytes already written past end stay.
void Grow(std::vector<std::uint8_t>& bytes, std::size_t end) {
  if (bytes.size() < end) bytes.resize(end);
}
}  // namespace

// Most significant byte first: 0x1234 at o gives b[o] = 0x12 and b[o + 1] = 0x34.
void PutBe16(std::vector<std::uint8_t>& b, std::size_t o, std::uint16_t v) {
  Grow(b, o + 2);
  b[o] = static_cast<std::uint8_t>(v >> 8);
  b[o + 1] = static_cast<std::uint8_t>(v);
}

void PutBe32(std::vector<std::uint8_t>& b, std::size_t o, std::uint32_t v) {
  // The high half goes first: 0x11223344 is written as 11 22 33 44.
  PutBe16(b, o, static_cast<std::uint16_t>(v >> 16));
  PutBe16(b, o + 2, static_cast<std::uint16_t>(v));
}

void PutLe16(std::vector<std::uint8_t>& b, std::size_t o, std::uint16_t v) {
  Grow(b, o + 2);
  // Least significant byte first: 0x1234 gives 34 12.
  b[o] = static_cast<std::uint8_t>(v);
  b[o + 1] = static_cast<std::uint8_t>(v >> 8);
}

void PutLe32(std::vector<std::uint8_t>& b, std::size_t o, std::uint32_t v) {
  // The low half goes first: 0x11223344 is written as 44 33 22 11.
  PutLe16(b, o, static_cast<std::uint16_t>(v));
  PutLe16(b, o + 2, static_cast<std::uint16_t>(v >> 16));
}

void PutText(std::vector<std::uint8_t>& b, std::size_t o, const std::string& text) {
  // Only the characters are written; no terminating zero follows them.
  Grow(b, o + text.size());
  std::memcpy(b.data() + o, text.data(), text.size());
}

RecogniserResult RecogniseAt(Recogniser recogniser, std::uint64_t sector, CLAIMEDSECTORS* claimed) {
  // Install must have run first, because session.volume is dereferenced below.
  CARVESEARCH search{session.runFlag, {}};
  // The caller's claims move into the search, and the search moves them back out after the
  // recogniser returns. A walk in one call can then see what an earlier call claimed.
  if (claimed != nullptr) search.claimed = std::move(*claimed);
  CarvedContent content(*session.volume, sector, search);
  RecogniserResult result = recogniser(content);
  if (claimed != nullptr) *claimed = std::move(search.claimed);
  return result;
}

Measured Measure(Recogniser recogniser, const std::vector<std::uint8_t>& file, std::uint64_t after, bool noise) {
  // Sizes are counted in 512-byte sectors. A 1000-byte file gives 1000 / 512 + 1 = 2 file sectors
  // (4 and 5), and noise starts at sector 6. A 1024-byte file also gives 3, which leaves sector 6
  // zero before the noise at 7.
  RawImage image(kAt + file.size() / 512 + 1 + after);
  if (noise) image.Noise(kAt + file.size() / 512 + 1, after, 11);
  image.Place(kAt, file);
  image.Install();
  RecogniserResult result = RecogniseAt(recogniser, kAt);
  // skipFlag is derived only from whether skip is nonzero.
  Measured m{result.accepted ? 1 : 0, result.size, result.skip, result.skip != 0 ? 1 : 0, result.extension};
  ResetEngine();
  return m;
}
