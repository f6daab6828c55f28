/*
 * Turns a checked GPT entry array into PARTITIONs, skipping entries with an all-zero type GUID.
 * GUIDs are formatted as text and UTF-16 names are converted to UTF-8.
 */
#include "engine/disk/gpt_entries.h"

#include <algorithm>
#include <cstdio>

#include "engine/disk/gpt_entry_layout.h"
#include "engine/volume/wide_text.h"

namespace {

bool IsUnused(ByteSpan entry) {
  ByteSpan type = entry.subspan(offsetof(GPTENTRY, typeGuid), 16);
  return std::all_of(type.begin(), type.end(), [](std::uint8_t b) { return b == 0; });
}

// The name ends at the first zero character or after 36 characters, whichever comes first.
std::string EntryName(ByteSpan entry) {
  std::u16string name;
  for (std::size_t i = 0; i < GPT_NAME_CHARACTERS; ++i) {
    char16_t c = Le16(entry, offsetof(GPTENTRY, name) + 2 * i);
    if (c == 0) break;
    name.push_back(c);
  }
  return Utf16ToUtf8(name);
}

}  // namespace

std::string GuidText(ByteSpan guid) {
  if (guid.size() < 16) return "";
  char text[40];
  std::snprintf(text, sizeof text, "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", Le32(guid, 0), Le16(guid, 4),
                Le16(guid, 6), guid[8], guid[9], guid[10], guid[11], guid[12], guid[13], guid[14], guid[15]);
  return text;
}

bool ReadGptEntries(ByteSpan array, const GPTHEADERVALUE& header, PARTITIONTABLE& table) {
  std::size_t bytes = std::size_t{header.entryCount} * header.entrySize;
  // The CRC covers exactly entryCount * entrySize bytes. Any padding up to the end of the last
  // sector is excluded.
  if (array.size() < bytes || GptCrc32(array.first(bytes)) != header.entriesCrc32) return false;
  for (std::uint32_t i = 0; i < header.entryCount; ++i) {
    // Only the first 128 bytes of each entry are read; the rest of a larger entrySize is skipped
    // over.
    ByteSpan entry = array.subspan(std::size_t{i} * header.entrySize, sizeof(GPTENTRY));
    if (IsUnused(entry)) continue;
    std::uint64_t first = Le64(entry, offsetof(GPTENTRY, firstLba));
    std::uint64_t last = Le64(entry, offsetof(GPTENTRY, lastLba));
    if (last < first) {
      table.problems.push_back("GPT entry " + std::to_string(i + 1) + " ends before it starts; it was left out");
      continue;
    }
    PARTITION partition;
    partition.type = GuidText(entry.subspan(offsetof(GPTENTRY, typeGuid), 16));
    partition.name = EntryName(entry);
    partition.startSector = first;
    // lastLba is inclusive: first 2048 and last 4095 give 2048 sectors. A span covering every
    // uint64 value would wrap the count to 0, so it is clamped instead.
    partition.sectorCount = last - first == UINT64_MAX ? UINT64_MAX : last - first + 1;
    table.partitions.push_back(partition);
  }
  return true;
}
