// Directory entries are read in disk order. A run of long-name entries is
// collected piece by piece, each new piece in front (the entries are stored
// last piece first), and names the short entry that follows it, also when
// the run crosses into the directory's next cluster. Nothing in a
// directory is trusted: every entry must pass the checks below, an entry that
// cannot be a directory entry ends the directory, and names are cut to the
// longest a tree node holds.
#include "engine/scan/fat_directory.h"

#include <string_view>

#include "engine/scan/fat_chain.h"
#include "engine/scan/fat_names.h"
#include "engine/scan/file_time.h"
#include "engine/volume/item_tree.h"

namespace {

constexpr std::uint8_t kAttrVolumeLabel = 0x08;
constexpr std::uint8_t kAttrDirectory = 0x10;
constexpr std::uint8_t kAttrLongName = 0x0F;
constexpr std::uint8_t kDeletedMark = 0xE5;

ByteSpan EntryAt(ByteSpan buffer, std::size_t position) { return buffer.subspan(position, FAT_ENTRY_BYTES); }

// Bytes that cannot start or describe a directory entry: the end marker, and
// attribute values no writer produces.
bool EndsDirectory(ByteSpan entry) {
  const std::uint8_t attributes = entry[11];
  return entry[0] == 0 || attributes > 0x30 || attributes == 0x18;
}

bool PassesEntryChecks(ByteSpan entry, std::uint32_t cluster, const NODE* folder, const DIRECTORYPARSE& parse) {
  const std::uint8_t attributes = entry[11];
  const std::uint8_t caseFlags = entry[12];
  const bool clusterOk = parse.rootId < cluster && cluster < parse.clusterLimit && cluster != folder->id;
  const bool attributesOk = attributes != 0 && attributes != 0x18 && attributes <= 0x38;
  const bool caseOk = (caseFlags & ~(FAT_CASE_LOWER_BASE | FAT_CASE_LOWER_EXTENSION)) == 0;
  return clusterOk && attributesOk && caseOk;
}

NODE* NewItem(ByteSpan entry, std::uint32_t cluster, const std::u16string& longName, const NODE* folder) {
  const bool isFolder = (entry[11] & kAttrDirectory) != 0;
  const bool deleted = entry[0] == kDeletedMark;
  NODE* item = NewNode();
  SetNodeName(*item, longName.empty() ? ShortEntryName(entry) : longName);
  item->creationDate = Le16(entry, 0x10);
  item->accessDate = Le16(entry, 0x12);
  item->modified = FileTimeFromDosDateTime(Le16(entry, 0x18), Le16(entry, 0x16));
  item->size = isFolder ? 0 : Le32(entry, 0x1C);
  item->id = cluster;
  item->parentId = folder->id;
  item->flags = static_cast<std::uint8_t>((isFolder ? NODE_FOLDER : 0) | (deleted ? 0 : NODE_LIVE));
  // Everything inside a deleted folder is deleted.
  if (folder->flags == NODE_FOLDER) item->flags &= static_cast<std::uint8_t>(~NODE_LIVE);
  return item;
}

// A folder whose first cluster a sibling already names. A deleted folder met
// first takes the later entry's name, date and state (its cluster was handed
// on to that entry) unless it is the newer of the two. A deleted folder met
// after a live one is dropped: the cluster is the live folder's now, and
// reading it again would show the live folder's files as deleted.
void AddFolder(NODE* folder, NODE* item, DIRECTORYPARSE& parse) {
  auto [known, added] = parse.folders.emplace(item->id, item);
  if (added) {
    LinkChild(folder, item);
    return;
  }
  NODE* twin = known->second;
  if (twin->flags == NODE_FOLDER && twin->creationDate <= item->creationDate) {
    twin->creationDate = item->creationDate;
    twin->modified = item->modified;
    twin->flags = item->flags;
    twin->name = item->name;
  }
  FreeNode(item);
}

void AddEntry(ByteSpan entry, NODE* folder, DIRECTORYPARSE& parse) {
  const std::uint32_t cluster = EntryFirstCluster(entry);
  if (!PassesEntryChecks(entry, cluster, folder, parse)) return;
  NODE* item = NewItem(entry, cluster, parse.longName, folder);
  if (item->IsFolder()) {
    AddFolder(folder, item, parse);
  } else if (item->IsLive()) {
    FreeNode(item);
  } else {
    LinkChild(folder, item);
  }
}

// Collects long-name entries from position on into parse.longName and moves
// position past them. False when the buffer ends inside the run.
bool CollectLongName(ByteSpan buffer, std::size_t& position, DIRECTORYPARSE& parse) {
  std::u16string& name = parse.longName;
  while (position + FAT_ENTRY_BYTES <= buffer.size() && buffer[position + 11] == kAttrLongName) {
    name.insert(0, LongNamePiece(EntryAt(buffer, position)));
    // Only the first MAX_NAME_LENGTH characters survive, and pieces only
    // ever go in front, so the tail can be cut at once.
    if (name.size() > MAX_NAME_LENGTH) name.resize(MAX_NAME_LENGTH);
    position += FAT_ENTRY_BYTES;
  }
  parse.longNameOpen = position + FAT_ENTRY_BYTES > buffer.size();
  return !parse.longNameOpen;
}

void DropLongName(DIRECTORYPARSE& parse) {
  parse.longName.clear();
  parse.longNameOpen = false;
}

bool IsNameByte(std::uint8_t byte) {
  static constexpr std::string_view kForbidden = "\"*+,./:;<=>?[\\]|";
  return byte >= 0x20 && kForbidden.find(static_cast<char>(byte)) == std::string_view::npos;
}

// A long-name entry as writers leave it: type 0, first-cluster word 0, and a
// sequence number of 1 to 20 (0x40 marks the last piece), or the deleted mark.
bool IsWellFormedLongEntry(ByteSpan entry) {
  const std::uint8_t sequence = entry[0];
  const bool sequenceOk = sequence == kDeletedMark || ((sequence & 0xA0) == 0 && (sequence & 0x1F) >= 1 && (sequence & 0x1F) <= 20);
  return sequenceOk && entry[12] == 0 && Le16(entry, 0x1A) == 0;
}

// A short entry as writers leave it: name bytes a name may hold (the first
// may be the deleted mark or its 0x05 stand-in), no volume label inside a
// folder, known attribute and case bits, and no size on a folder.
bool IsWellFormedShortEntry(ByteSpan entry) {
  const std::uint8_t attributes = entry[11];
  if ((attributes & 0xC0) != 0 || (attributes & kAttrVolumeLabel) != 0) return false;
  if ((entry[12] & ~(FAT_CASE_LOWER_BASE | FAT_CASE_LOWER_EXTENSION)) != 0) return false;
  if ((attributes & kAttrDirectory) != 0 && Le32(entry, 0x1C) != 0) return false;
  if (entry[0] != kDeletedMark && entry[0] != 0x05 && (entry[0] == ' ' || !IsNameByte(entry[0]))) return false;
  for (std::size_t i = 1; i < 11; ++i) {
    if (!IsNameByte(entry[i])) return false;
  }
  return true;
}

bool IsShortEntry(ByteSpan entry) {
  return entry[11] != kAttrLongName && !HasDotName(entry, ".") && !HasDotName(entry, "..");
}

// The short name at position, told apart also when deletion overwrote its
// first byte by the checksum of the whole name its long-name entries carry
// (when they lie in the same buffer).
std::string ShortNameKey(ByteSpan buffer, std::size_t position) {
  std::string key(buffer.begin() + static_cast<std::ptrdiff_t>(position),
                  buffer.begin() + static_cast<std::ptrdiff_t>(position + 11));
  if (position >= FAT_ENTRY_BYTES && buffer[position - FAT_ENTRY_BYTES + 11] == kAttrLongName) {
    key.push_back(static_cast<char>(buffer[position - FAT_ENTRY_BYTES + 13]));
  }
  return key;
}

}  // namespace

bool RepeatsShortName(ByteSpan buffer, const DIRECTORYPARSE& parse) {
  for (std::size_t position = 0; position + FAT_ENTRY_BYTES <= buffer.size(); position += FAT_ENTRY_BYTES) {
    ByteSpan entry = EntryAt(buffer, position);
    if (entry[0] == 0) break;
    if (IsShortEntry(entry) && parse.shortNames.count(ShortNameKey(buffer, position)) != 0) return true;
  }
  return false;
}

bool LooksLikeDirectoryContinuation(ByteSpan buffer) {
  if (buffer.size() < FAT_ENTRY_BYTES || buffer[0] == 0) return false;
  if (HasDotName(EntryAt(buffer, 0), ".")) return false;
  for (std::size_t position = 0; position + FAT_ENTRY_BYTES <= buffer.size(); position += FAT_ENTRY_BYTES) {
    ByteSpan entry = EntryAt(buffer, position);
    if (entry[0] == 0) break;
    const bool wellFormed = entry[11] == kAttrLongName ? IsWellFormedLongEntry(entry) : IsWellFormedShortEntry(entry);
    if (!wellFormed) return false;
  }
  return true;
}

std::uint32_t EntryFirstCluster(ByteSpan entry) {
  return (static_cast<std::uint32_t>(Le16(entry, 0x14)) << 16) | Le16(entry, 0x1A);
}

int ParseDirectoryEntries(ByteSpan buffer, NODE* folder, DIRECTORYPARSE& parse) {
  if (buffer.size() < FAT_ENTRY_BYTES) return 1;
  std::size_t position = buffer[11] == kAttrVolumeLabel ? FAT_ENTRY_BYTES : 0;
  if (buffer.size() >= 2 * FAT_ENTRY_BYTES && HasDotName(EntryAt(buffer, 0), ".") &&
      HasDotName(EntryAt(buffer, FAT_ENTRY_BYTES), "..")) {
    // The start of a subdirectory: it must be the start of this one.
    if (EntryFirstCluster(EntryAt(buffer, 0)) != folder->id) return 1;
    position += 2 * FAT_ENTRY_BYTES;
    DropLongName(parse);
  }
  while (position + FAT_ENTRY_BYTES <= buffer.size()) {
    ByteSpan entry = EntryAt(buffer, position);
    if (EndsDirectory(entry)) return 1;
    // A run starts with a type byte of 0; one the last buffer cut off goes on
    // with whatever long-name entries open this one.
    if (entry[11] == kAttrLongName && (entry[12] == 0 || parse.longNameOpen)) {
      if (!parse.longNameOpen) parse.longName.clear();
      if (!CollectLongName(buffer, position, parse)) return 0;
      continue;  // the entry after the run is checked like any other
    }
    if (IsShortEntry(entry)) parse.shortNames.insert(ShortNameKey(buffer, position));
    AddEntry(entry, folder, parse);
    DropLongName(parse);
    position += FAT_ENTRY_BYTES;
  }
  return 0;
}
