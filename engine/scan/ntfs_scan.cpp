#include "engine/scan/ntfs_scan.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "engine/scan/attribute_list.h"
#include "engine/scan/attribute_walk.h"
#include "engine/scan/ntfs_record.h"
#include "engine/volume/engine_state.h"
#include "engine/volume/id_index.h"
#include "engine/volume/item_tree.h"
#include "engine/volume/sector_source.h"
#include "engine/volume/window_messages.h"

namespace {

constexpr std::uint32_t kBatchRecords = 128;
// One read never asks for more than this, whatever record size a damaged boot
// sector claims (the read size is a 32-bit number).
constexpr std::size_t kMaxBatchBytes = 4u << 20;
// Records 0-10 are the volume's own system files.
constexpr std::uint32_t kFirstUserRecord = 11;

struct StreamChainDeleter {
  void operator()(NODE* node) const { FreeStreamChain(node); }
};
using OwnedStreams = std::unique_ptr<NODE, StreamChainDeleter>;

// Callers make sure FileRecordSectors() is not 0.
std::uint64_t RecordsInRun(const RUN& run) {
  return std::uint64_t{run.clusterCount} * engine.volumeInfo.sectorsPerCluster / FileRecordSectors();
}

std::uint64_t RunStartSector(const RUN& run) {
  const VOLUMEINFO& v = engine.volumeInfo;
  return v.volumeStartSector + static_cast<std::uint64_t>(run.lcn) * v.sectorsPerCluster;
}

void NameAfterRecord(NODE& first, std::uint32_t recordNumber) {
  std::u16string name(1, u'_');
  for (char digit : std::to_string(recordNumber)) name.push_back(static_cast<char16_t>(digit));
  for (NODE* n = &first; n != nullptr; n = n->next) n->name = name;
}

void AddFile(ByteSpan record, std::uint32_t recordNumber, std::uint64_t sector) {
  OwnedStreams node(NewNode());
  node->id = recordNumber;
  if (ReadNameAndDates(record, *node) == 0) {
    ReadDataStreams(record, *node, sector);
  } else {
    ReadListedStreams(record, *node);
  }
  if (node->size == 0) return;
  if (node->name.empty()) {
    for (NODE* n = node.get(); n != nullptr; n = n->next) n->flags = 0;
    NameAfterRecord(*node, recordNumber);
  }
  AttachToParent(node.release());
}

// A folder record takes over the placeholder made for children met before it.
void MergeIntoPlaceholder(NODE& placeholder, NODE& record) {
  placeholder.accessDate = record.accessDate;
  placeholder.creationDate = record.creationDate;
  if (!record.name.empty()) {
    placeholder.id = record.id;
    placeholder.flags = record.flags;
    placeholder.name = std::move(record.name);
  }
  if (record.parentId != 0) placeholder.parentId = record.parentId;
}

void AddFolder(ByteSpan record, std::uint32_t recordNumber) {
  OwnedStreams node(NewNode());
  node->id = recordNumber;
  ReadNameAndDates(record, *node);
  NODE* folder = IndexInsertOrGet(node.get());
  if (folder == node.get()) {
    node.release();
    if (folder->name.empty()) {
      folder->flags = NODE_FOLDER;
      NameAfterRecord(*folder, recordNumber);
    }
  } else {
    MergeIntoPlaceholder(*folder, *node);
  }
  if (folder->parentId != PARENT_UNKNOWN) AttachToParent(folder);
}

void HandleRecord(std::span<std::uint8_t> record, std::uint32_t recordNumber, std::uint64_t sector) {
  if (recordNumber < kFirstUserRecord || BaseRecordReference(record) != 0) return;
  if (!CheckFileRecord(record)) return;
  if (RecordFlags(record) & RECORD_DIRECTORY) {
    AddFolder(record, recordNumber);
  } else {
    AddFile(record, recordNumber, sector);
  }
}

std::uint64_t SourceSectors() {
  return engine.hSource ? engine.hSource->SizeInBytes() / engine.volumeInfo.bytesPerSector : 0;
}

// Runs past the end of the source hold nothing to read; they are cut there, so
// a damaged run list cannot keep the scan reading zeros for hours.
std::uint64_t RecordsOnSource(const RUN& run) {
  const std::uint64_t start = RunStartSector(run);
  const std::uint32_t recordSectors = FileRecordSectors();
  if (run.lcn < 0 || start >= SourceSectors()) return 0;
  return std::min(RecordsInRun(run), (SourceSectors() - start + recordSectors - 1) / recordSectors);
}

struct ScanPosition {
  std::uint64_t recordNumber = 0;
  // Records still to be read at most: a table never holds more records than
  // the source has room for, so runs that repeat the same clusters over and
  // over cannot make the scan read the disk without end.
  std::uint64_t readBudget = 0;
};

// Scans one run of the table; the record number moves on by every record of it.
void ScanRun(const RUN& run, ScanPosition& position, std::vector<std::uint8_t>& buffer) {
  std::uint64_t& recordNumber = position.recordNumber;
  const std::size_t recordBytes = FileRecordBytes();
  const std::uint32_t batchLimit = static_cast<std::uint32_t>(
      std::clamp<std::size_t>(kMaxBatchBytes / recordBytes, 1, kBatchRecords));
  const std::uint64_t runEnd = recordNumber + RecordsInRun(run);
  std::uint64_t sector = RunStartSector(run);
  std::uint64_t left = std::min(RecordsOnSource(run), position.readBudget);
  position.readBudget -= left;
  while (left > 0 && Running() && recordNumber <= std::numeric_limits<std::uint32_t>::max()) {
    const auto batch = static_cast<std::uint32_t>(std::min<std::uint64_t>(left, batchLimit));
    buffer.resize(std::size_t{batch} * recordBytes);
    ReadSectors(buffer.data(), static_cast<std::uint32_t>(buffer.size()), sector);
    Host().Notify(WM_PROGRESS, recordNumber, engine.mftRecordCount);
    for (std::uint32_t i = 0; i < batch && recordNumber <= std::numeric_limits<std::uint32_t>::max(); ++i) {
      std::span<std::uint8_t> record(buffer.data() + std::size_t{i} * recordBytes, recordBytes);
      HandleRecord(record, static_cast<std::uint32_t>(recordNumber), sector);
      sector += FileRecordSectors();
      ++recordNumber;
    }
    left -= batch;
  }
  recordNumber = runEnd;  // the part past the source's end holds no records
}

// Reads the record an entry points at into record; its sector, or nothing
// when it cannot be located or is not a valid record.
std::optional<std::uint64_t> ReadListedRecord(const LISTENTRY& entry, std::vector<std::uint8_t>& record) {
  std::optional<std::uint64_t> sector = LocateRecord(entry.recordNumber);
  if (!sector) return std::nullopt;
  ReadSectors(record.data(), static_cast<std::uint32_t>(record.size()), *sector);
  if (!CheckFileRecord(record)) return std::nullopt;
  return sector;
}

// A record crowded enough to need a list may have moved its file names to an
// extension record; without this the file would lose its name and folder.
void ReadListedName(const std::vector<LISTENTRY>& entries, NODE& node, std::vector<std::uint8_t>& record) {
  for (const LISTENTRY& entry : entries) {
    if (entry.type != ATTR_FILE_NAME || !ReadListedRecord(entry, record)) continue;
    NODE named;
    ReadNameAndDates(record, named);
    if (named.name.empty()) continue;
    node.name = std::move(named.name);
    node.parentId = named.parentId;
    return;
  }
}

// Fills node from the data attribute an entry points at. True when node got
// its data from it.
bool ReadListedEntry(const LISTENTRY& entry, NODE& node, std::vector<std::uint8_t>& record) {
  std::optional<std::uint64_t> sector = ReadListedRecord(entry, record);
  if (!sector) return false;
  AttributeWalk walk(record);
  while (std::optional<ATTRIBUTEVIEW> attribute = walk.Next()) {
    // The entry names its attribute by id; the piece must also start where the entry says.
    if (attribute->type != ATTR_DATA || AttributeId(*attribute) != entry.attributeId) continue;
    const auto offset = static_cast<std::uint16_t>(attribute->offset);
    if (!IsNonResident(*attribute)) {
      node.size += ResidentValueLength(*attribute);
      if (ResidentValueLength(*attribute) == 0) return false;
      AddLocation(&node, *sector, offset);
      return true;
    }
    if (StartingVcn(*attribute) != entry.startingVcn || LastVcn(*attribute) == VCN_NONE) return false;
    if (RealSize(*attribute) == 0) return false;
    node.size = RealSize(*attribute);
    AddLocation(&node, *sector, offset);
    return true;
  }
  return false;
}

// Adds the location of a later piece of a non-resident stream, when the
// record the entry names holds that piece.
void AddListedPiece(const LISTENTRY& entry, NODE& node, std::vector<std::uint8_t>& record) {
  std::optional<std::uint64_t> sector = ReadListedRecord(entry, record);
  if (!sector) return;
  AttributeWalk walk(record);
  while (std::optional<ATTRIBUTEVIEW> attribute = walk.Next()) {
    if (attribute->type != ATTR_DATA || AttributeId(*attribute) != entry.attributeId) continue;
    if (IsNonResident(*attribute) && StartingVcn(*attribute) == entry.startingVcn) {
      AddLocation(&node, *sector, static_cast<std::uint16_t>(attribute->offset));
    }
    return;
  }
}

}  // namespace

int ReadListedStreams(ByteSpan record, NODE& node) {
  AttributeWalk walk(record);
  std::optional<ATTRIBUTEVIEW> list;
  while ((list = walk.Next()) && list->type != ATTR_ATTRIBUTE_LIST) {
  }
  if (!list) return 1;
  std::vector<std::uint8_t> extension(FileRecordBytes());
  const std::vector<LISTENTRY> entries = ReadListedEntries(*list);
  if (node.name.empty()) ReadListedName(entries, node, extension);
  NODE* filled = nullptr;  // the stream node filled last
  for (const LISTENTRY& entry : entries) {
    if (entry.type != ATTR_DATA) continue;
    // Later pieces continue the stream filled last: their locations follow
    // its first one, in list order, so the extraction can write it whole.
    if (entry.startingVcn != 0) {
      if (filled != nullptr) AddListedPiece(entry, *filled, extension);
      continue;
    }
    NODE* target = filled ? AddStreamNode(node, *filled) : &node;
    if (ReadListedEntry(entry, *target, extension)) filled = target;
  }
  DropEmptyStreams(node);
  return 1;
}

std::uint32_t RecordsInClusters(std::uint64_t clusters) {
  const VOLUMEINFO& v = engine.volumeInfo;
  const std::uint32_t recordSectors = FileRecordSectors();
  if (recordSectors == 0) return 0;
  const std::uint64_t limit = std::numeric_limits<std::uint32_t>::max();
  if (clusters > limit * std::uint64_t{recordSectors}) return static_cast<std::uint32_t>(limit);
  return static_cast<std::uint32_t>(std::min(limit, clusters * v.sectorsPerCluster / recordSectors));
}

std::optional<std::uint64_t> LocateRecord(std::uint32_t recordNumber) {
  if (FileRecordSectors() == 0) return std::nullopt;
  std::uint64_t before = 0;
  for (const RUN* run = engine.mftRunList; run != nullptr; run = run->next) {
    const std::uint64_t inRun = RecordsInRun(*run);
    if (recordNumber < before + inRun) {
      return RunStartSector(*run) + (recordNumber - before) * FileRecordSectors();
    }
    before += inRun;
  }
  return std::nullopt;
}

int ScanNtfs() {
  std::vector<std::uint8_t> buffer;
  try {
    if (FileRecordSectors() != 0 && engine.volumeInfo.sectorsPerCluster != 0) {
      ScanPosition position{0, SourceSectors() / FileRecordSectors() + 1};
      for (const RUN* run = engine.mftRunList; run != nullptr && Running() && position.readBudget > 0; run = run->next) {
        ScanRun(*run, position, buffer);
      }
    }
  } catch (const ReadFailure&) {
    // The host has been told; what was found so far stays.
  } catch (const std::bad_alloc&) {
    // Out of memory ends the scan the same way.
  }
  FreeRunList(&engine.mftRunList);
  return engine.runFlag.load();
}
