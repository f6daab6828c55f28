/*
 * Validates a GPT header sector in a fixed order: signature, header size, CRC, self-location, then
 * entry-array size. The first failing check sets why. The CRC is zlib's crc32, and the same
 * function checks the entry arrays.
 */
#include "engine/disk/gpt_header.h"

#include <zlib.h>
#include <vector>

#include "engine/disk/disk_reader.h"
#include "engine/disk/gpt_header_layout.h"

namespace {

// The entry size must be 128 times a power of two. For 256 the multiple is 2, and 2&1 is 0, so it
// is accepted. For 384 the multiple is 3, and 3&2 is 2, so it is rejected.
bool IsEntrySize(std::uint32_t size) {
  return size >= 128 && size % 128 == 0 && ((size / 128) & (size / 128 - 1)) == 0;
}

// headerSize has already been bounded by the caller, so the copy stays inside sector. The stored
// CRC is computed with its own field zeroed.
bool CrcMatches(ByteSpan sector, std::uint32_t headerSize) {
  std::vector<std::uint8_t> copy(sector.begin(), sector.begin() + headerSize);
  WriteLe<std::uint32_t>(copy, offsetof(GPTHEADER, headerCrc32), 0);
  return GptCrc32(copy) == Le32(sector, offsetof(GPTHEADER, headerCrc32));
}

}  // namespace

bool HasGptSignature(ByteSpan sector) { return Le64(sector, offsetof(GPTHEADER, signature)) == GPT_SIGNATURE; }

std::uint32_t GptCrc32(ByteSpan bytes) {
  uLong crc = crc32(0L, Z_NULL, 0);
  // zlib takes a 32-bit length; feed larger spans in pieces.
  for (std::size_t done = 0; done < bytes.size();) {
    // Pieces of at most 1 GiB keep each length within zlib's uInt.
    std::size_t piece = std::min<std::size_t>(bytes.size() - done, 1u << 30);
    crc = crc32(crc, bytes.data() + done, static_cast<uInt>(piece));
    done += piece;
  }
  return static_cast<std::uint32_t>(crc);
}

std::optional<GPTHEADERVALUE> ReadGptHeader(ByteSpan sector, std::uint64_t lba, std::string& why) {
  if (!HasGptSignature(sector)) {
    why = "has no GPT signature";
    return std::nullopt;
  }
  std::uint32_t headerSize = Le32(sector, offsetof(GPTHEADER, headerSize));
  // The header size must be at least the 92 known bytes and no larger than the sector that was
  // read.
  if (headerSize < sizeof(GPTHEADER) || headerSize > sector.size()) {
    why = "gives a header size of " + std::to_string(headerSize) + " bytes";
    return std::nullopt;
  }
  if (!CrcMatches(sector, headerSize)) {
    why = "fails its CRC check";
    return std::nullopt;
  }
  GPTHEADERVALUE header;
  header.myLba = Le64(sector, offsetof(GPTHEADER, myLba));
  header.alternateLba = Le64(sector, offsetof(GPTHEADER, alternateLba));
  header.firstUsableLba = Le64(sector, offsetof(GPTHEADER, firstUsableLba));
  header.lastUsableLba = Le64(sector, offsetof(GPTHEADER, lastUsableLba));
  header.entriesLba = Le64(sector, offsetof(GPTHEADER, entriesLba));
  header.entryCount = Le32(sector, offsetof(GPTHEADER, entryCount));
  header.entrySize = Le32(sector, offsetof(GPTHEADER, entrySize));
  header.entriesCrc32 = Le32(sector, offsetof(GPTHEADER, entriesCrc32));
  // A header copy found at any sector other than the one it names is rejected.
  if (header.myLba != lba) {
    why = "says it lies at sector " + std::to_string(header.myLba);
    return std::nullopt;
  }
  // The product is taken in 64 bits so it cannot wrap. The cap keeps the entry array within a
  // single DiskReader read.
  if (!IsEntrySize(header.entrySize) || std::uint64_t{header.entryCount} * header.entrySize > DISK_MAX_READ_BYTES) {
    why = "describes an entry array of " + std::to_string(header.entryCount) + " entries of " +
          std::to_string(header.entrySize) + " bytes";
    return std::nullopt;
  }
  return header;
}
