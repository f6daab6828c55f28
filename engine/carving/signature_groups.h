#pragma once
// The search index of the carving loop. Selected records are grouped by
// their pattern length and offset; each group maps the exact pattern bytes to
// one entry. Keys are the raw bytes themselves, so two different byte
// sequences can never be taken for each other.
//
// Per sector the loop asks each group whether the bytes at its offset are a
// key. Almost every sector holds none, so each group first tests the key's
// first two bytes against a 65536-bit filter of the first two bytes of its
// keys, and only a sector that passes pays for the hash lookup.
#include <bitset>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/volume/file_signature.h"

struct SIGNATUREENTRY {
  std::string key;                      // the pattern bytes
  FILESIGNATURE record;                 // the first selected record with this key in its group
  std::vector<std::string> alternates;  // extensions of later records with the same key, in order met
};

struct KeyHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
};

struct SIGNATUREGROUP {
  std::uint8_t length = 0;
  std::uint16_t offset = 0;
  std::unordered_map<std::string, SIGNATUREENTRY, KeyHash, std::equal_to<>> index;
  std::unique_ptr<std::bitset<65536>> leadingBytes;  // filter over the first one or two key bytes
  const SIGNATUREENTRY* id3Entry = nullptr;  // the entry of the key 49 44 in the two-byte offset-0 group

  // The entry for the bytes of a sector at this group's offset, or null.
  const SIGNATUREENTRY* Find(const std::uint8_t* sector) const;
};

inline const char kId3Key[] = "ID";

// Groups the selected records in list order: a group per (length, offset)
// pair in order of first occurrence. Records whose pattern is empty or does
// not lie inside one sector of bytesPerSector are left out.
std::vector<SIGNATUREGROUP> BuildSignatureGroups(const std::vector<FILESIGNATURE>& selected,
                                                 std::uint32_t bytesPerSector);
void FreeSignatureGroups(std::vector<SIGNATUREGROUP>& groups);
