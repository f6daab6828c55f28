/*
 * Decodes a volume's up-case table into a full map of 65,536 units and hashes names through it.
 * The loading constructor starts from the a-z fallback, so a short table or a failed checksum
 * leaves that mapping in place with loaded_ false.
 */
#include "engine/exfat/exfat_upcase.h"

namespace {

constexpr std::size_t kUnits = 0x10000;

std::vector<char16_t> Identity() {
  std::vector<char16_t> map(kUnits);
  for (std::size_t i = 0; i < kUnits; ++i) map[i] = static_cast<char16_t>(i);
  return map;
}

}  // namespace

std::uint32_t ExfatTableChecksum(ByteSpan bytes) {
  std::uint32_t checksum = 0;
  // Rotate right by one bit, then add the byte: a checksum of 3 and a byte of 0x10 give 0x80000000
  // + 1 + 0x10 = 0x80000011.
  for (std::uint8_t byte : bytes) checksum = ((checksum & 1) ? 0x80000000u : 0) + (checksum >> 1) + byte;
  return checksum;
}

EXFATUPCASE::EXFATUPCASE() : map_(Identity()) {
  for (char16_t c = u'a'; c <= u'z'; ++c) map_[c] = static_cast<char16_t>(c - u'a' + u'A');
}

EXFATUPCASE::EXFATUPCASE(ByteSpan bytes, std::uint32_t tableChecksum) : EXFATUPCASE() {
  if (bytes.size() < 2 || ExfatTableChecksum(bytes) != tableChecksum) return;
  std::vector<char16_t> map = Identity();
  std::size_t unit = 0;
  for (std::size_t offset = 0; offset + 1 < bytes.size() && unit < kUnits; offset += 2) {
    const std::uint16_t value = Le16(bytes, offset);
    // A 0xFFFF followed by a count skips that many units, which keep their identity mapping. A
    // 0xFFFF in the table's last unit has no count after it, so it is stored as a plain mapping
    // instead.
    if (value == 0xFFFF && offset + 3 < bytes.size()) {
      offset += 2;
      unit += Le16(bytes, offset);  // these keep the identity already in map
      continue;
    }
    map[unit++] = static_cast<char16_t>(value);
  }
  map_ = std::move(map);
  loaded_ = true;
}

std::uint16_t EXFATUPCASE::NameHash(std::u16string_view name) const {
  std::uint16_t hash = 0;
  for (char16_t unit : name) {
    const char16_t capital = Upcase(unit);
    // Each capital is hashed low byte first, with the same rotate-and-add as the checksum but in
    // 16 bits.
    for (std::uint8_t byte : {static_cast<std::uint8_t>(capital & 0xFF), static_cast<std::uint8_t>(capital >> 8)}) {
      hash = static_cast<std::uint16_t>(((hash & 1) ? 0x8000 : 0) + (hash >> 1) + byte);
    }
  }
  return hash;
}
