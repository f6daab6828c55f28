// RAR archives. Version 4: blocks of a 7-byte header (CRC, type, flags, size)
// plus, when flagged, a 32-bit data size (file and service blocks carry
// theirs in the same place), up to the end-of-archive block. Version 5:
// blocks of a CRC, a variable-length header size, type and flags, and, when
// flagged, extra and data sizes, up to the end-of-archive header.
#include "engine/carving/recognisers/carved_content.h"
#include "engine/carving/recognisers/formats.h"

namespace {

constexpr std::uint64_t kRar4Marker = 7;
constexpr std::uint64_t kRar5Marker = 8;
constexpr std::uint8_t kRar4End = 0x7B;
constexpr std::uint16_t kRar4HasData = 0x8000;
constexpr std::uint8_t kRar4FileBlock = 0x74;
constexpr std::uint64_t kRar5End = 5;
constexpr std::uint64_t kRar5HasExtra = 1;
constexpr std::uint64_t kRar5HasData = 2;

struct VINT {
  std::uint64_t value = 0;
  std::uint64_t length = 0;  // 0 when invalid
};

VINT ReadVint(CarvedContent& content, std::uint64_t offset) {
  VINT v;
  for (std::uint64_t i = 0; i < 10; ++i) {
    std::optional<std::uint8_t> byte = content.Byte(offset + i);
    if (!byte) return {};
    v.value |= std::uint64_t{*byte & 0x7FU} << (7 * i);
    if ((*byte & 0x80) == 0) return {v.value, i + 1};
  }
  return {};
}

std::optional<std::uint64_t> WalkRar4(CarvedContent& content) {
  std::uint64_t at = kRar4Marker;
  while (content.Running()) {
    ByteSpan block = content.Bytes(at, 11);
    if (block.empty()) return std::nullopt;
    std::uint8_t type = block[2];
    std::uint16_t flags = Le16(block, 3);
    std::uint64_t size = Le16(block, 5);
    if (type < 0x72 || type > 0x7B || size < 7) return std::nullopt;
    if ((flags & kRar4HasData) != 0 || type == kRar4FileBlock) size += Le32(block, 7);
    at += size;
    if (type == kRar4End) return at;
  }
  return std::nullopt;
}

std::optional<std::uint64_t> WalkRar5(CarvedContent& content) {
  std::uint64_t at = kRar5Marker;
  while (content.Running()) {
    VINT headerSize = ReadVint(content, at + 4);
    if (headerSize.length == 0 || headerSize.value == 0 || headerSize.value > (2 << 20)) return std::nullopt;
    std::uint64_t field = at + 4 + headerSize.length;
    VINT type = ReadVint(content, field);
    VINT flags = ReadVint(content, field + type.length);
    if (type.length == 0 || flags.length == 0 || type.value == 0 || type.value > kRar5End) return std::nullopt;
    field += type.length + flags.length;
    std::uint64_t dataSize = 0;
    if ((flags.value & kRar5HasExtra) != 0) field += ReadVint(content, field).length;
    if ((flags.value & kRar5HasData) != 0) dataSize = ReadVint(content, field).value;
    at += 4 + headerSize.length + headerSize.value + dataSize;
    if (type.value == kRar5End) return at;
  }
  return std::nullopt;
}

}  // namespace

RecogniserResult RecogniseRar(CarvedContent& content) {
  std::optional<std::uint64_t> end;
  if (content.Equals(6, "\0", 1)) {
    end = WalkRar4(content);
  } else if (content.Equals(6, "\x01\0", 2)) {
    end = WalkRar5(content);
  }
  if (!end || *end > content.Available() || !content.Running()) return Rejected();
  return Accepted(*end);
}

namespace {
using namespace std::string_view_literals;
constexpr SignaturePattern kPatterns[] = {{"Rar!\x1A\x07"sv, 0, "rar", "Archives"}};
}  // namespace

extern const FormatDescriptor kRarFormat{1011, 1048576, kPatterns, RecogniseRar};
