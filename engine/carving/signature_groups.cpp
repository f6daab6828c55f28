/*
 * Builds the carving loop's pattern index from the selected records and tells, per sector, whether
 * any pattern could start there. BuildSignatureIndex first groups the records exactly, then merges
 * every group's keys into one filter pair per pattern offset. Passes uses only those merged
 * filters to rule a sector out. Find then checks a single group through its own two filters and
 * its exact map, and id3Entry points into one group's map.
 */
#include "engine/carving/signature_groups.h"

#include "engine/carving/recognisers/recognisers.h"

#include <algorithm>
#include <cstring>

namespace {

std::size_t FilterSlot(const std::uint8_t* key, std::size_t length) {
  // Keys of two bytes or more give their first two bytes big-endian, e.g. 50 4B gives 0x504B. A
  // one-byte key gives just its byte, and its group uses the same slot when building and testing.
  return length >= 2 ? (std::size_t{key[0]} << 8 | key[1]) : key[0];
}

std::size_t WordSlot(const std::uint8_t* key) {
  std::uint32_t word = std::uint32_t{key[0]} | std::uint32_t{key[1]} << 8 | std::uint32_t{key[2]} << 16 |
                       std::uint32_t{key[3]} << 24;
  // The four bytes are read little-endian and multiplied by a multiplicative-hash constant. The
  // top 16 bits of the 32-bit product are the slot, so it always lies below 65536.
  return (word * 0x9E3779B1U) >> 16;
}

// Linear search over the groups. A new group gets both filters allocated, so Find never tests a
// null bitset.
SIGNATUREGROUP& GroupFor(std::vector<SIGNATUREGROUP>& groups, std::uint8_t length, std::uint16_t offset) {
  for (SIGNATUREGROUP& group : groups) {
    if (group.length == length && group.offset == offset) return group;
  }
  SIGNATUREGROUP& group = groups.emplace_back();
  group.length = length;
  group.offset = offset;
  group.leadingBytes = std::make_unique<std::bitset<65536>>();
  group.leadingWord = std::make_unique<std::bitset<65536>>();
  return group;
}

}  // namespace

const SIGNATUREENTRY* SIGNATUREGROUP::Find(const std::uint8_t* sector) const {
  const std::uint8_t* key = sector + offset;
  if (!leadingBytes->test(FilterSlot(key, length))) return nullptr;
  if (length >= 4 && !leadingWord->test(WordSlot(key))) return nullptr;
  auto found = index.find(std::string_view(reinterpret_cast<const char*>(key), length));
  return found == index.end() ? nullptr : &found->second;
}

std::vector<SIGNATUREGROUP> BuildSignatureGroups(const std::vector<FILESIGNATURE>& selected,
                                                 std::uint32_t bytesPerSector) {
  std::vector<SIGNATUREGROUP> groups;
  groups.reserve(selected.size());  // entries point into groups: no reallocation once filled
  for (const FILESIGNATURE& record : selected) {
    // The offset is widened before adding so the sum cannot wrap. With 512-byte sectors, offset
    // 510 and length 4 reach 514 and the record is skipped.
    if (record.patternLength == 0 || std::size_t{record.patternOffset} + record.patternLength > bytesPerSector) {
      continue;
    }
    SIGNATUREGROUP& group = GroupFor(groups, record.patternLength, record.patternOffset);
    std::string key(reinterpret_cast<const char*>(record.pattern), record.patternLength);
    // The first record with given bytes, length and offset owns the entry and sets the filter
    // bits. Later ones only add their extension to alternates.
    auto [entry, inserted] = group.index.try_emplace(key);
    if (inserted) {
      entry->second.key = key;
      entry->second.record = record;
      group.leadingBytes->set(FilterSlot(record.pattern, record.patternLength));
      if (record.patternLength >= 4) group.leadingWord->set(WordSlot(record.pattern));
    } else {
      // strnlen keeps the length within the extension field even without a NUL.
      entry->second.alternates.emplace_back(record.extension, strnlen(record.extension, sizeof record.extension));
    }
  }
  for (SIGNATUREGROUP& group : groups) {
    auto id3 = group.index.find(std::string_view(kId3Key, 2));
    // GroupFor keeps one group per (length, offset), so at most one group can hold the ID3 entry.
    if (group.length == 2 && group.offset == 0 && id3 != group.index.end()) group.id3Entry = &id3->second;
  }
  return groups;
}

bool LooksLikeMp3Start(const std::uint8_t* sector) {
  unsigned first = static_cast<unsigned>(sector[0]) << 8 | sector[1];
  return first >= 0xFFE0 || first == 0x4944;
}

SIGNATUREINDEX BuildSignatureIndex(const std::vector<FILESIGNATURE>& selected, std::uint32_t bytesPerSector) {
  SIGNATUREINDEX index;
  index.groups = BuildSignatureGroups(selected, bytesPerSector);
  for (const SIGNATUREGROUP& group : index.groups) {
    if (group.id3Entry != nullptr) {
      index.hasId3Entry = true;
      // True only when the "ID" key belongs to an MP3 record alone. Any other record sharing the
      // key makes every sector a candidate.
      index.id3OnlyForMp3 = group.id3Entry->record.typeNumber == TYPE_MP3 && group.id3Entry->alternates.empty();
    }
    auto filter = std::find_if(index.offsetFilters.begin(), index.offsetFilters.end(),
                               [&](const OFFSETFILTER& f) { return f.offset == group.offset; });
    // Each distinct offset gets its filter pair on first meeting, shared by all groups at that
    // offset.
    if (filter == index.offsetFilters.end()) {
      index.offsetFilters.emplace_back().offset = group.offset;
      filter = index.offsetFilters.end() - 1;
    }
    for (const auto& [key, entry] : group.index) {
      const auto* bytes = reinterpret_cast<const std::uint8_t*>(key.data());
      // Keys of four bytes or more set only longKeys, so they do not widen the short-key filter.
      if (key.size() >= 4) {
        filter->longKeys->set(WordSlot(bytes));
      } else if (key.size() >= 2) {
        filter->shortKeys->set(FilterSlot(bytes, key.size()));
      } else {
        // A one-byte key sets all 256 slots beginning with its byte, so the slot Passes builds
        // from any following byte is marked.
        for (std::size_t second = 0; second < 256; ++second) filter->shortKeys->set(std::size_t{bytes[0]} << 8 | second);
      }
    }
  }
  return index;
}

bool SIGNATUREINDEX::Passes(const std::uint8_t* sector, std::uint32_t sectorSize) const {
  // False means the sector may hold a key. With an ID3 entry, every sector is a candidate unless
  // the entry is MP3-only and the sector does not start like MP3.
  if (hasId3Entry && (!id3OnlyForMp3 || LooksLikeMp3Start(sector))) return false;
  for (const OFFSETFILTER& filter : offsetFilters) {
    const std::uint8_t* key = sector + filter.offset;
    // Only one-byte keys end at the sector's last byte; their filter slots ignore the second byte.
    std::size_t second = filter.offset + 1u < sectorSize ? key[1] : 0;
    if (filter.shortKeys->test(std::size_t{key[0]} << 8 | second)) return false;
    // The long-key test runs only when four bytes fit before the sector's end.
    if (filter.offset + 4u <= sectorSize && filter.longKeys->test(WordSlot(key))) return false;
  }
  return true;
}

// Clearing the vector destroys the maps and the bitsets the groups own.
void FreeSignatureGroups(std::vector<SIGNATUREGROUP>& groups) { groups.clear(); }
