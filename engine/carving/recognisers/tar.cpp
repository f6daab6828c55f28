// POSIX and GNU tar: 512-byte headers, each with a valid checksum, followed
// by their file's data rounded up to 512 bytes, up to the two zero blocks
// that end the archive. Writers pad the archive with zeros to a whole record
// of 20 blocks; those zeros belong to the file. Member headers on a sector
// boundary are claimed, so the archive is not found again from its second
// member (the members' own data are files, and are found as such).
#include <algorithm>

#include "engine/carving/recognisers/carved_content.h"
#include "engine/carving/recognisers/claimed_sectors.h"
#include "engine/carving/recognisers/formats.h"

namespace {

constexpr std::uint64_t kBlock = 512;
constexpr std::uint64_t kRecord = 20 * kBlock;

bool IsZeroBlock(ByteSpan block) {
  return std::all_of(block.begin(), block.end(), [](std::uint8_t b) { return b == 0; });
}

// The octal (or base-256) number in a header field; nullopt when it is neither.
std::optional<std::uint64_t> Number(ByteSpan field) {
  if (field[0] & 0x80) {
    std::uint64_t value = field[0] & 0x7F;
    for (std::size_t i = 1; i < field.size(); ++i) value = value << 8 | field[i];
    return value;
  }
  std::uint64_t value = 0;
  std::size_t i = 0;
  while (i < field.size() && field[i] == ' ') ++i;
  for (; i < field.size() && field[i] >= '0' && field[i] <= '7'; ++i) value = value * 8 + (field[i] - '0');
  if (i < field.size() && field[i] != 0 && field[i] != ' ') return std::nullopt;
  return value;
}

bool ChecksumHolds(ByteSpan header) {
  std::optional<std::uint64_t> stored = Number(header.subspan(148, 8));
  std::uint64_t sum = 0;
  for (std::size_t i = 0; i < kBlock; ++i) sum += (i >= 148 && i < 156) ? ' ' : header[i];
  return stored && *stored == sum;
}

}  // namespace

RecogniserResult RecogniseTar(CarvedContent& content) {
  auto& claimed = content.Claimed().tar;
  if (claimed.contains(content.FirstSector())) return Rejected();
  std::uint64_t at = 0;
  std::uint64_t members = 0;
  while (content.Running()) {
    ByteSpan header = content.Bytes(at, kBlock);
    if (header.empty()) return Rejected();
    if (IsZeroBlock(header)) break;
    std::optional<std::uint64_t> size = Number(header.subspan(124, 12));
    if (!ChecksumHolds(header) || !size) return Rejected();
    if (at % content.BytesPerSector() == 0) claimed.insert(content.FirstSector() + at / content.BytesPerSector());
    at += kBlock + (*size + kBlock - 1) / kBlock * kBlock;
    ++members;
  }
  ByteSpan second = content.Bytes(at + kBlock, kBlock);
  if (members == 0 || second.empty() || !IsZeroBlock(second) || !content.Running()) return Rejected();
  std::uint64_t end = at + 2 * kBlock;
  std::uint64_t recordEnd = (end + kRecord - 1) / kRecord * kRecord;
  while (end < recordEnd) {
    ByteSpan block = content.Bytes(end, kBlock);
    if (block.empty() || !IsZeroBlock(block)) break;
    end += kBlock;
  }
  return Accepted(end);
}

namespace {
using namespace std::string_view_literals;
constexpr SignaturePattern kPatterns[] = {{"ustar"sv, 257, "tar", "Archives"}};
}  // namespace

extern const FormatDescriptor kTarFormat{1016, 1048576, kPatterns, RecogniseTar};
