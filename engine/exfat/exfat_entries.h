#pragma once
// Turning the 32-byte entries of an exFAT directory into entry sets. A file
// or folder is a File entry followed by its secondaries: a Stream Extension
// (where the data lies) and as many File Name entries as its name needs.
// Deleting it clears the in-use bit of every entry's type and nothing else,
// so a deleted set still carries its checksum and name hash, computed with
// the bit set. Nothing here trusts the bytes: a set must hold its whole name
// and pass its SetChecksum or, where later writes broke that, the name hash
// of its Stream Extension.
#include <cstdint>
#include <string>

#include "engine/exfat/exfat_time.h"
#include "engine/exfat/exfat_upcase.h"
#include "engine/volume/byte_reader.h"

struct EXFATENTRYSET {
  bool deleted = false;               // the in-use bit was clear in the File entry
  std::u16string name;                // NameLength characters, 1 to 255
  std::uint16_t attributes = 0;
  std::uint64_t dataLength = 0;
  std::uint64_t validDataLength = 0;  // bytes from here to dataLength read as zeros
  std::uint32_t firstCluster = 0;     // 0 when nothing is allocated
  bool noFatChain = false;            // the data is one run of clusters; the FAT says nothing of it
  EXFATTIMESTAMP created;
  EXFATTIMESTAMP modified;
  EXFATTIMESTAMP accessed;            // its 10 ms count is always 0
  bool checksumMatches = false;       // SetChecksum over the entries present
  bool nameHashMatches = false;       // NameHash over the up-cased name
  std::size_t streamEntry = 0;        // index of the Stream Extension in the entries parsed

  bool IsFolder() const;
};

enum class ExfatParseOutcome {
  EndOfDirectory,  // an end marker: nothing after it belongs to the directory
  Set,             // set holds an accepted entry set
  Rejected,        // a File entry whose set is damaged beyond trust
  Incomplete,      // the entries end inside a set: parse again with the next cluster's
  Other,           // any other entry (tables, label, unused entries, orphans)
};

struct EXFATENTRYPARSE {
  ExfatParseOutcome outcome = ExfatParseOutcome::Other;
  std::size_t entries = 1;  // entries taken from index on; >= 1 unless Incomplete or EndOfDirectory
  EXFATENTRYSET set;        // when outcome is Set
};

// Parses the entry set (or lone entry) that starts at entry index of entries.
// A set is taken as ending at the first entry that is not one of its
// secondaries, however many its File entry names; when the span runs out
// before that, the outcome is Incomplete unless lastSpan says no entries
// follow, and then the set is judged on what is there.
EXFATENTRYPARSE ParseExfatEntrySet(ByteSpan entries, std::size_t index, const EXFATUPCASE& upcase, bool lastSpan);

// The SetChecksum of count entries from entries' start, the in-use bit set in
// each type byte as it was when the set was written.
std::uint16_t ExfatSetChecksum(ByteSpan entries, std::size_t count);

// The text of a Volume Label entry: its count of UTF-16 units, at most 11.
std::u16string ExfatLabelOf(ByteSpan labelEntry);
