#pragma once
// The search index of the carving loop. Selected records are grouped by
// their pattern length and offset; each group maps the exact pattern bytes to
// one entry. Keys are the raw bytes themselves, so two different byte
// sequences can never be taken for each other.
//
// Per sector the loop asks each group whether the bytes at its offset are a
// key. Almost every sector holds none, so each group first tests the key's
// first two bytes against a 65536-bit filter of the first two bytes of its
// keys and, for keys of four bytes or more, a hash of the first four bytes
// against a second filter (zero-filled sectors pass the first filter of any
// group holding a key that starts with two zero bytes). Only a sector that
// passes both pays for the hash-map lookup.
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
  std::unique_ptr<std::bitset<65536>> leadingWord;   // filter over a hash of the first four key bytes (length >= 4)
  const SIGNATUREENTRY* id3Entry = nullptr;  // the entry of the key 49 44 in the two-byte offset-0 group

  // The entry for the bytes of a sector at this group's offset, or null.
  const SIGNATUREENTRY* Find(const std::uint8_t* sector) const;
};

inline const char kId3Key[] = "ID";

// The filters of all groups at one pattern offset: keys shorter than four
// bytes by their first two bytes, longer keys by the hash of their first four.
struct OFFSETFILTER {
  std::uint16_t offset = 0;
  std::unique_ptr<std::bitset<65536>> shortKeys = std::make_unique<std::bitset<65536>>();
  std::unique_ptr<std::bitset<65536>> longKeys = std::make_unique<std::bitset<65536>>();
};

// All groups, with one filter per distinct pattern offset, so a sector that
// starts no key at all is passed over with a test or two per offset instead
// of a test per group.
struct SIGNATUREINDEX {
  std::vector<SIGNATUREGROUP> groups;
  std::vector<OFFSETFILTER> offsetFilters;
  // The ID3 entry is an MP3 entry without alternates: a sector whose first
  // bytes are not MP3-like is then no candidate for it.
  bool id3OnlyForMp3 = true;
  bool hasId3Entry = false;

  // True when no group can accept the sector.
  bool Passes(const std::uint8_t* sector, std::uint32_t sectorSize) const;
};

// Builds the index of BuildSignatureGroups with its offset filters.
SIGNATUREINDEX BuildSignatureIndex(const std::vector<FILESIGNATURE>& selected, std::uint32_t bytesPerSector);

// True when the sector starts like an MPEG audio frame or an ID3 tag.
bool LooksLikeMp3Start(const std::uint8_t* sector);

// Groups the selected records in list order: a group per (length, offset)
// pair in order of first occurrence. Records whose pattern is empty or does
// not lie inside one sector of bytesPerSector are left out.
std::vector<SIGNATUREGROUP> BuildSignatureGroups(const std::vector<FILESIGNATURE>& selected,
                                                 std::uint32_t bytesPerSector);
void FreeSignatureGroups(std::vector<SIGNATUREGROUP>& groups);
