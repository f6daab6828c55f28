/*
 * Checks and reads NTFS file records. CheckFileRecord tests a record's header against its own
 * buffer, puts back the update-sequence bytes in place and walks its attributes. ReadNameAndDates
 * and ReadDataStreams then take the name, parent, dates and data streams into a node. Further
 * streams become nodes chained after the first, each located by the record's sector and the
 * attribute's offset.
 */
#include "engine/scan/ntfs_record.h"

#include "engine/scan/attribute_walk.h"
#include "engine/scan/file_time.h"
#include "engine/scan/ntfs_layout.h"
#include "engine/volume/item_tree.h"

namespace {

// The first-attribute offset a record with this update sequence must have: the
// sequence array rounded up to 8 bytes, two bytes less when the array starts
// at the older 0x2A position and rounding was needed.
std::size_t ExpectedFirstAttribute(std::uint16_t usaOffset, std::uint16_t usaCount) {
  // Example: usaCount 3 gives 6 array bytes, rounded to 8, so an array at 0x30 puts the first
  // attribute at 0x38; at 0x2A the 8 drops back to 6, giving 0x30.
  std::size_t arrayBytes = 2u * usaCount;
  std::size_t rounded = (arrayBytes + 7) / 8 * 8;
  if (rounded != arrayBytes && usaOffset == 0x2A) rounded -= 2;
  return usaOffset + rounded;
}

// The record's size is the buffer's: callers hand over exactly one record.
bool HeaderIsValid(ByteSpan record) {
  const std::size_t recordBytes = record.size();
  // The buffer length stands for the record size, so it must be whole blocks and hold at least the
  // header.
  if (recordBytes == 0 || recordBytes % NTFS_BLOCK_BYTES != 0 || recordBytes < sizeof(FILERECORDHEADER)) return false;
  if (Le32(record, offsetof(FILERECORDHEADER, signature)) != FILE_SIGNATURE) return false;
  const std::uint16_t usaOffset = Le16(record, offsetof(FILERECORDHEADER, usaOffset));
  const std::uint16_t usaCount = Le16(record, offsetof(FILERECORDHEADER, usaCount));
  if (usaOffset != 0x2A && usaOffset != 0x30) return false;
  // One entry for the sequence number plus one saved pair per block: a two-block record needs a
  // count of 3.
  if (usaCount != recordBytes / NTFS_BLOCK_BYTES + 1u) return false;
  const std::uint16_t first = FirstAttributeOffset(record);
  if (first % 8 != 0 || first != ExpectedFirstAttribute(usaOffset, usaCount)) return false;
  const std::uint32_t inUse = BytesInUse(record);
  const std::uint32_t allocated = Le32(record, offsetof(FILERECORDHEADER, bytesAllocated));
  // Allocated bytes must equal the buffer, so a record read with the wrong size is rejected here.
  return inUse <= allocated && allocated == recordBytes && inUse % 8 == 0 && allocated % 8 == 0;
}

// Puts back the two bytes each block's end lent to the update sequence array.
bool ApplyFixups(std::span<std::uint8_t> record) {
  const std::size_t sector = NTFS_BLOCK_BYTES;
  const std::uint16_t usaOffset = Le16(record, offsetof(FILERECORDHEADER, usaOffset));
  const std::uint32_t inUse = BytesInUse(record);
  const std::optional<std::uint16_t> sequence = ReadLe<std::uint16_t>(record, usaOffset);
  if (!sequence) return false;
  // Only blocks ending within the bytes in use are checked and restored; a block past bytesInUse
  // keeps its tail as read.
  for (std::size_t i = 1; i * sector <= inUse; ++i) {
    const std::size_t tail = i * sector - 2;
    const std::optional<std::uint16_t> saved = ReadLe<std::uint16_t>(record, usaOffset + 2 * i);
    // Each block's last two bytes must equal the sequence number before slot i of the array
    // replaces them.
    if (!saved || Le16(record, tail) != *sequence) return false;
    WriteLe<std::uint16_t>(record, tail, *saved);
  }
  return true;
}

}  // namespace

std::size_t FileRecordBytes(const VOLUMEGEOMETRY& volume) { return NTFS_BLOCK_BYTES * volume.sectorsPerFileRecord; }

std::uint32_t FileRecordSectors(const VOLUMEGEOMETRY& volume) {
  const std::size_t sectorBytes = volume.bytesPerSector;
  if (sectorBytes == 0 || FileRecordBytes(volume) % sectorBytes != 0) return 0;
  return static_cast<std::uint32_t>(FileRecordBytes(volume) / sectorBytes);
}

int CheckFileRecord(std::span<std::uint8_t> record) {
  // Fixups change the buffer in place, so the caller's bytes afterwards hold the restored block
  // ends, and the attribute walk reads those.
  if (!HeaderIsValid(record) || !ApplyFixups(record)) return 0;
  AttributeWalk walk(record);
  while (std::optional<ATTRIBUTEVIEW> attribute = walk.Next()) {
    if (!IsKnownAttributeType(attribute->type)) return 0;
  }
  return walk.Broken() ? 0 : 1;
}

namespace {

void ReadDates(const ATTRIBUTEVIEW& attribute, NODE& node) {
  std::optional<ByteSpan> value = ResidentValue(attribute);
  if (!value) return;
  node.creationDate = DosDateFromFileTime(Le64(*value, offsetof(STANDARDINFORMATION, creationTime)));
  node.accessDate = DosDateFromFileTime(Le64(*value, offsetof(STANDARDINFORMATION, accessTime)));
  const std::uint64_t modified = Le64(*value, offsetof(STANDARDINFORMATION, modificationTime));
  // A time too large for the signed field is stored as 0 rather than as a negative value.
  node.modified = modified <= static_cast<std::uint64_t>(INT64_MAX) ? static_cast<std::int64_t>(modified) : 0;
}

// Takes name and parent from a file-name attribute; false when its name does
// not lie inside its value.
bool ReadFileName(const ATTRIBUTEVIEW& attribute, NODE& node) {
  std::optional<ByteSpan> value = ResidentValue(attribute);
  if (!value) return false;
  const std::size_t characters = Le8(*value, offsetof(FILENAMEVALUE, nameLength));
  if (!Fits(*value, sizeof(FILENAMEVALUE), 2 * characters)) return false;
  std::u16string name(characters, u'\0');
  for (std::size_t i = 0; i < characters; ++i) name[i] = static_cast<char16_t>(Le16(*value, sizeof(FILENAMEVALUE) + 2 * i));
  SetNodeName(node, name);
  // Only the record number's low 32 bits: the sequence number is ignored, so a
  // file whose folder record was reused lands in the folder now there.
  node.parentId = static_cast<std::uint32_t>(Le64(*value, offsetof(FILENAMEVALUE, parentReference)));
  return true;
}

std::uint8_t NameSpace(const ATTRIBUTEVIEW& attribute) {
  std::optional<ByteSpan> value = ResidentValue(attribute);
  return value ? Le8(*value, offsetof(FILENAMEVALUE, nameSpace)) : 0;
}

}  // namespace

int ReadNameAndDates(ByteSpan record, NODE& node) {
  node.flags = static_cast<std::uint8_t>(RecordFlags(record));
  int hasList = 0;
  AttributeWalk walk(record);
  std::optional<ATTRIBUTEVIEW> attribute = walk.Next();
  // The walk runs one attribute ahead so that a DOS name can be swapped for the file-name
  // attribute right after it.
  while (attribute) {
    std::optional<ATTRIBUTEVIEW> next = walk.Next();
    if (attribute->type == ATTR_STANDARD_INFORMATION) {
      ReadDates(*attribute, node);
    } else if (attribute->type == ATTR_ATTRIBUTE_LIST) {
      hasList = 1;
    } else if (attribute->type == ATTR_FILE_NAME && node.name.empty()) {
      // The MS-DOS 8.3 name gives way to the long name that follows it.
      const ATTRIBUTEVIEW& chosen =
          (NameSpace(*attribute) == NAMESPACE_DOS && next && next->type == ATTR_FILE_NAME) ? *next : *attribute;
      ReadFileName(chosen, node);
      // Reading stops at the first file name taken, so hasList reports only lists met before it.
      // When the node already has a name, file names are skipped and the walk goes on.
      return hasList;
    }
    attribute = next;
  }
  return hasList;
}

// The copy carries identity, dates and name from previous but not its size or locations. It is
// linked at the end of first's chain, walking the whole chain each time.
NODE* AddStreamNode(NODE& first, const NODE& previous) {
  NODE* stream = NewNode();
  stream->creationDate = previous.creationDate;
  stream->accessDate = previous.accessDate;
  stream->modified = previous.modified;
  stream->parentId = previous.parentId;
  stream->id = previous.id;
  stream->flags = previous.flags;
  stream->name = previous.name;
  NODE* last = &first;
  while (last->next != nullptr) last = last->next;
  last->next = stream;
  return stream;
}

void DropEmptyStreams(NODE& first) {
  // Working through the link pointer unlinks a node without special handling for the head. first
  // itself is never dropped, even at size 0.
  NODE** link = &first.next;
  while (*link != nullptr) {
    NODE* stream = *link;
    if (stream->size == 0) {
      *link = stream->next;
      FreeNode(stream);
    } else {
      link = &stream->next;
    }
  }
}

void FreeStreamChain(NODE* node) {
  while (node != nullptr) {
    NODE* next = node->next;
    FreeNode(node);
    node = next;
  }
}

// The first data attribute fills node itself. Each later first piece, and each resident stream,
// gets its own node after the one filled last. Always returns 1.
int ReadDataStreams(ByteSpan record, NODE& node, std::uint64_t recordSector) {
  NODE* filled = nullptr;  // the stream node filled last
  AttributeWalk walk(record);
  while (std::optional<ATTRIBUTEVIEW> attribute = walk.Next()) {
    if (attribute->type != ATTR_DATA) continue;
    // A location is the record's sector plus this attribute's offset, so the attribute is found
    // again by rereading the record.
    const auto offset = static_cast<std::uint16_t>(attribute->offset);
    if (IsNonResident(*attribute)) {
      const bool firstPiece = StartingVcn(*attribute) == 0;
      // A continuation piece belongs to the stream before it and adds nothing.
      NODE* target = (firstPiece && filled) ? AddStreamNode(node, *filled) : (filled ? filled : &node);
      // Only a first piece sets the size. Continuation pieces carry a real size of 0, so they get
      // no location either.
      if (firstPiece) target->size = RealSize(*attribute);
      if (RealSize(*attribute) != 0) AddLocation(target, recordSector, offset);
      filled = target;
    } else {
      NODE* target = filled ? AddStreamNode(node, *filled) : &node;
      target->size = ResidentValueLength(*attribute);
      // An empty resident stream is not marked filled, so later pieces never attach to it, and it
      // is dropped below.
      if (target->size != 0) {
        AddLocation(target, recordSector, offset);
        filled = target;
      }
    }
  }
  DropEmptyStreams(node);
  return 1;
}
