/*
 * Parses exFAT directory entry sets out of a span of 32-byte entries. ParseExfatEntrySet reads a
 * File entry and counts the secondaries that follow in the same deleted or live state, asking for
 * more entries when the span ends mid-set. It then checks the Stream Extension, reads the name
 * with ReadName and the fields with ReadFileEntry and ReadStreamEntry. It accepts the set when its
 * SetChecksum or its name hash matches. ExfatSetChecksum and ExfatLabelOf also work on raw
 * entries.
 */
#include "engine/exfat/exfat_entries.h"

#include <algorithm>

#include "engine/exfat/exfat_layout.h"

namespace {

constexpr std::size_t kMinSecondaries = 2;   // a Stream Extension and one File Name
constexpr std::size_t kMaxSecondaries = 18;  // enough for 255 characters

ByteSpan Entry(ByteSpan entries, std::size_t index) {
  return entries.subspan(index * EXFAT_ENTRY_BYTES, EXFAT_ENTRY_BYTES);
}

std::size_t EntryCount(ByteSpan entries) { return entries.size() / EXFAT_ENTRY_BYTES; }

// A secondary of a set in the same state as its File entry: bit 6 set, and
// the in-use bit as the File entry's.
bool IsSecondaryOf(std::uint8_t type, bool deleted) {
  // For a deleted set, a type with bit 6 set and the in-use bit clear counts, so a live secondary
  // after a deleted File entry ends the set.
  return (type & 0x40) != 0 && ((type & EXFAT_IN_USE) == 0) == deleted;
}

EXFATTIMESTAMP Stamp(ByteSpan file, std::size_t packed, std::size_t tenMs, std::size_t offset) {
  // A tenMs of 0 marks a stamp with no 10 ms field; the type byte sits at offset 0, so no field
  // can.
  return {Le32(file, packed), tenMs == 0 ? std::uint8_t{0} : Le8(file, tenMs), Le8(file, offset)};
}

void ReadFileEntry(ByteSpan file, EXFATENTRYSET& set) {
  set.attributes = Le16(file, offsetof(EXFATFILEENTRY, fileAttributes));
  set.created = Stamp(file, offsetof(EXFATFILEENTRY, createTimestamp), offsetof(EXFATFILEENTRY, create10msIncrement),
                      offsetof(EXFATFILEENTRY, createUtcOffset));
  set.modified = Stamp(file, offsetof(EXFATFILEENTRY, lastModifiedTimestamp),
                       offsetof(EXFATFILEENTRY, lastModified10msIncrement), offsetof(EXFATFILEENTRY, lastModifiedUtcOffset));
  set.accessed =
      Stamp(file, offsetof(EXFATFILEENTRY, lastAccessedTimestamp), 0, offsetof(EXFATFILEENTRY, lastAccessedUtcOffset));
}

void ReadStreamEntry(ByteSpan stream, EXFATENTRYSET& set) {
  set.noFatChain = (Le8(stream, offsetof(EXFATSTREAMENTRY, generalSecondaryFlags)) & EXFAT_FLAG_NO_FAT_CHAIN) != 0;
  set.validDataLength = Le64(stream, offsetof(EXFATSTREAMENTRY, validDataLength));
  set.firstCluster = Le32(stream, offsetof(EXFATSTREAMENTRY, firstCluster));
  set.dataLength = Le64(stream, offsetof(EXFATSTREAMENTRY, dataLength));
}

// The name from the File Name entries after the Stream Extension, or false
// when the set holds fewer of them than the name length needs.
bool ReadName(ByteSpan entries, std::size_t stream, std::size_t end, std::size_t nameLength, EXFATENTRYSET& set) {
  // Entries needed, rounded up; the name entries lie at stream + 1 to stream + needed, all of
  // which must come before end.
  const std::size_t needed = (nameLength + EXFAT_NAME_ENTRY_CHARACTERS - 1) / EXFAT_NAME_ENTRY_CHARACTERS;
  // A zero-length name is refused.
  if (nameLength == 0 || stream + needed >= end) return false;
  const std::uint8_t nameType = set.deleted ? EXFAT_DELETED_FILE_NAME : EXFAT_FILE_NAME;
  for (std::size_t i = 0; i < needed; ++i) {
    const ByteSpan name = Entry(entries, stream + 1 + i);
    // Every name entry must be in the set's own state.
    if (name[0] != nameType) return false;
    // The last entry is read only up to nameLength, so the rest of it is not taken into the name.
    for (std::size_t c = 0; c < EXFAT_NAME_ENTRY_CHARACTERS && set.name.size() < nameLength; ++c) {
      set.name.push_back(static_cast<char16_t>(Le16(name, offsetof(EXFATNAMEENTRY, fileName) + 2 * c)));
    }
  }
  return true;
}

}  // namespace

bool EXFATENTRYSET::IsFolder() const { return (attributes & EXFAT_ATTR_DIRECTORY) != 0; }

std::uint16_t ExfatSetChecksum(ByteSpan entries, std::size_t count) {
  std::uint16_t checksum = 0;
  // The count is clipped to the span, so a short span checksums only what it holds.
  const std::size_t bytes = std::min(entries.size(), count * EXFAT_ENTRY_BYTES);
  for (std::size_t i = 0; i < bytes; ++i) {
    if (i == 2 || i == 3) continue;
    std::uint8_t byte = entries[i];
    // A deleted set's type bytes lack the in-use bit; it is put back so the sum matches the one
    // the set was written with.
    if (i % EXFAT_ENTRY_BYTES == 0) byte |= EXFAT_IN_USE;
    // Rotate right one bit, then add the byte, all in 16 bits.
    checksum = static_cast<std::uint16_t>(((checksum & 1) ? 0x8000 : 0) + (checksum >> 1) + byte);
  }
  return checksum;
}

EXFATENTRYPARSE ParseExfatEntrySet(ByteSpan entries, std::size_t index, const EXFATUPCASE& upcase, bool lastSpan) {
  EXFATENTRYPARSE result;
  const std::size_t count = EntryCount(entries);
  if (index >= count) {
    // Past the entries: the directory ends here only when no more entries follow, and otherwise
    // the caller waits for the next cluster.
    result.outcome = lastSpan ? ExfatParseOutcome::EndOfDirectory : ExfatParseOutcome::Incomplete;
    result.entries = 0;
    return result;
  }
  const ByteSpan file = Entry(entries, index);
  if (file[0] == EXFAT_END_OF_DIRECTORY) {
    result.outcome = ExfatParseOutcome::EndOfDirectory;
    result.entries = 0;
    return result;
  }
  // Any other entry type is Other and takes one entry.
  if (file[0] != EXFAT_FILE && file[0] != EXFAT_DELETED_FILE) return result;
  EXFATENTRYSET& set = result.set;
  set.deleted = file[0] == EXFAT_DELETED_FILE;
  const std::size_t claimed = Le8(file, offsetof(EXFATFILEENTRY, secondaryCount));
  std::size_t end = index + 1;  // one past the set's last entry present
  while (end < count && end - index <= claimed && IsSecondaryOf(Entry(entries, end)[0], set.deleted)) ++end;
  // Room is left for more secondaries and the span is done, so the set may go on in the next
  // cluster and nothing is taken yet.
  if (end == count && end - index <= claimed && !lastSpan) {
    result.outcome = ExfatParseOutcome::Incomplete;
    result.entries = 0;
    return result;
  }
  // A rejected set still consumes its entries, so the parse moves past its secondaries.
  result.entries = end - index;
  result.outcome = ExfatParseOutcome::Rejected;
  const std::uint8_t streamType = set.deleted ? EXFAT_DELETED_STREAM_EXTENSION : EXFAT_STREAM_EXTENSION;
  // Fewer than 3 entries present means no File Name entry follows the stream.
  if (claimed < kMinSecondaries || claimed > kMaxSecondaries || end - index < 3) return result;
  const ByteSpan stream = Entry(entries, index + 1);
  if (stream[0] != streamType) return result;
  if (!ReadName(entries, index + 1, end, Le8(stream, offsetof(EXFATSTREAMENTRY, nameLength)), set)) return result;
  ReadFileEntry(file, set);
  ReadStreamEntry(stream, set);
  set.streamEntry = index + 1;
  const ByteSpan whole = entries.subspan(index * EXFAT_ENTRY_BYTES, (end - index) * EXFAT_ENTRY_BYTES);
  // The checksum counts only when the full set the File entry claims is present.
  set.checksumMatches = end - index == claimed + 1 &&
                        ExfatSetChecksum(whole, end - index) == Le16(file, offsetof(EXFATFILEENTRY, setChecksum));
  set.nameHashMatches = upcase.NameHash(set.name) == Le16(stream, offsetof(EXFATSTREAMENTRY, nameHash));
  if (set.checksumMatches || set.nameHashMatches) result.outcome = ExfatParseOutcome::Set;
  return result;
}

std::u16string ExfatLabelOf(ByteSpan entry) {
  // Byte 1 is the character count, capped so a bad count cannot read past the label's characters.
  const std::size_t count = std::min<std::size_t>(Le8(entry, 1), EXFAT_LABEL_CHARACTERS);
  std::u16string label;
  for (std::size_t i = 0; i < count; ++i) label.push_back(static_cast<char16_t>(Le16(entry, 2 + 2 * i)));
  return label;
}
