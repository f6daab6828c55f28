#include "engine/carving/signature_groups.h"

#include <cstring>

namespace {

std::size_t FilterSlot(const std::uint8_t* key, std::size_t length) {
  return length >= 2 ? (std::size_t{key[0]} << 8 | key[1]) : key[0];
}

SIGNATUREGROUP& GroupFor(std::vector<SIGNATUREGROUP>& groups, std::uint8_t length, std::uint16_t offset) {
  for (SIGNATUREGROUP& group : groups) {
    if (group.length == length && group.offset == offset) return group;
  }
  SIGNATUREGROUP& group = groups.emplace_back();
  group.length = length;
  group.offset = offset;
  group.leadingBytes = std::make_unique<std::bitset<65536>>();
  return group;
}

}  // namespace

const SIGNATUREENTRY* SIGNATUREGROUP::Find(const std::uint8_t* sector) const {
  const std::uint8_t* key = sector + offset;
  if (!leadingBytes->test(FilterSlot(key, length))) return nullptr;
  auto found = index.find(std::string_view(reinterpret_cast<const char*>(key), length));
  return found == index.end() ? nullptr : &found->second;
}

std::vector<SIGNATUREGROUP> BuildSignatureGroups(const std::vector<FILESIGNATURE>& selected,
                                                 std::uint32_t bytesPerSector) {
  std::vector<SIGNATUREGROUP> groups;
  groups.reserve(selected.size());  // entries point into groups: no reallocation once filled
  for (const FILESIGNATURE& record : selected) {
    if (record.patternLength == 0 || std::size_t{record.patternOffset} + record.patternLength > bytesPerSector) {
      continue;
    }
    SIGNATUREGROUP& group = GroupFor(groups, record.patternLength, record.patternOffset);
    std::string key(reinterpret_cast<const char*>(record.pattern), record.patternLength);
    auto [entry, inserted] = group.index.try_emplace(key);
    if (inserted) {
      entry->second.key = key;
      entry->second.record = record;
      group.leadingBytes->set(FilterSlot(record.pattern, record.patternLength));
    } else {
      entry->second.alternates.emplace_back(record.extension, strnlen(record.extension, sizeof record.extension));
    }
  }
  for (SIGNATUREGROUP& group : groups) {
    auto id3 = group.index.find(std::string_view(kId3Key, 2));
    if (group.length == 2 && group.offset == 0 && id3 != group.index.end()) group.id3Entry = &id3->second;
  }
  return groups;
}

void FreeSignatureGroups(std::vector<SIGNATUREGROUP>& groups) { groups.clear(); }
