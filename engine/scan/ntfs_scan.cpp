#include "engine/scan/ntfs_scan.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "engine/scan/attribute_list.h"
#include "engine/scan/attribute_walk.h"
#include "engine/scan/ntfs_extension.h"
#include "engine/scan/ntfs_file_system.h"
#include "engine/scan/ntfs_record.h"
#include "engine/volume/id_index.h"
#include "engine/volume/item_tree.h"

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
std::uint64_t RecordsInRun(const VOLUMEGEOMETRY& v, const RUN& run) {
  return std::uint64_t{run.clusterCount} * v.sectorsPerCluster / FileRecordSectors(v);
}

std::uint64_t RunStartSector(const VOLUMEGEOMETRY& v, const RUN& run) {
  return v.volumeStartSector + static_cast<std::uint64_t>(run.lcn) * v.sectorsPerCluster;
}

// One scan's walk over the table.
struct TableWalk {
  SCANJOB& job;
  const VOLUMEGEOMETRY& geometry;
  READREPORT& unread;
  FreedExtensions extensions;
};

void NameAfterRecord(NODE& first, std::uint32_t recordNumber) {
  std::u16string name(1, u'_');
  for (char digit : std::to_string(recordNumber)) name.push_back(static_cast<char16_t>(digit));
  for (NODE* n = &first; n != nullptr; n = n->next) n->name = name;
}

void AddFile(TableWalk& walk, ByteSpan record, std::uint32_t recordNumber, std::uint64_t sector) {
  OwnedStreams node(NewNode());
  node->id = recordNumber;
  const bool listed = ReadNameAndDates(record, *node) != 0;
  if (listed) {
    ReadListedStreams(walk.job.volume, record, *node, walk.unread);
  } else {
    ReadDataStreams(record, *node, sector);
  }
  if (node->size == 0) return;
  if (node->name.empty()) {
    for (NODE* n = node.get(); n != nullptr; n = n->next) n->flags = 0;
    NameAfterRecord(*node, recordNumber);
  }
  if ((RecordFlags(record) & RECORD_IN_USE) == 0) {
    walk.extensions.NoteDeletedFile(record, recordNumber, *node, listed, walk.geometry.ClusterBytes());
  }
  AttachToParent(walk.job.index, node.release());
}

// A folder record takes over the placeholder made for children met before it.
void MergeIntoPlaceholder(NODE& placeholder, NODE& record) {
  placeholder.accessDate = record.accessDate;
  placeholder.creationDate = record.creationDate;
  placeholder.modified = record.modified;
  if (!record.name.empty()) {
    placeholder.id = record.id;
    placeholder.flags = record.flags;
    placeholder.name = std::move(record.name);
  }
  if (record.parentId != 0) placeholder.parentId = record.parentId;
}

void AddFolder(TableWalk& walk, ByteSpan record, std::uint32_t recordNumber) {
  OwnedStreams node(NewNode());
  node->id = recordNumber;
  ReadNameAndDates(record, *node);
  NODE* folder = IndexInsertOrGet(walk.job.index, node.get());
  if (folder == node.get()) {
    node.release();
    if (folder->name.empty()) {
      folder->flags = NODE_FOLDER;
      NameAfterRecord(*folder, recordNumber);
    }
  } else {
    MergeIntoPlaceholder(*folder, *node);
  }
  if (folder->parentId != PARENT_UNKNOWN) AttachToParent(walk.job.index, folder);
}

void HandleRecord(TableWalk& walk, std::span<std::uint8_t> record, std::uint32_t recordNumber, std::uint64_t sector) {
  if (recordNumber < kFirstUserRecord) return;
  if (BaseRecordReference(record) != 0) {
    walk.extensions.NoteExtension(record, recordNumber);
    return;
  }
  if (!CheckFileRecord(record)) return;
  if (RecordFlags(record) & RECORD_DIRECTORY) {
    AddFolder(walk, record, recordNumber);
  } else {
    AddFile(walk, record, recordNumber, sector);
  }
}

// Sectors a record can be read from: those of the volume that its source holds.
std::uint64_t SourceSectors(const Volume& volume) {
  return std::min(volume.Device().Size(), volume.ByteExtent().end) / volume.SectorBytes();
}

// Runs past the end of the volume or its source hold nothing to read; they
// are cut there, so a damaged run list cannot keep the scan reading zeros
// for hours.
std::uint64_t RecordsOnSource(const Volume& volume, const RUN& run) {
  const VOLUMEGEOMETRY& v = volume.Geometry();
  const std::uint64_t start = RunStartSector(v, run);
  const std::uint32_t recordSectors = FileRecordSectors(v);
  const std::uint64_t sourceSectors = SourceSectors(volume);
  if (run.lcn < 0 || start >= sourceSectors) return 0;
  return std::min(RecordsInRun(v, run), (sourceSectors - start + recordSectors - 1) / recordSectors);
}

struct ScanPosition {
  std::uint64_t recordNumber = 0;
  // Records still to be read at most: a table never holds more records than
  // the source has room for, so runs that repeat the same clusters over and
  // over cannot make the scan read the disk without end.
  std::uint64_t readBudget = 0;
};

// Scans one run of the table; the record number moves on by every record of it.
void ScanRun(TableWalk& walk, const RUN& run, ScanPosition& position, std::vector<std::uint8_t>& buffer) {
  const VOLUMEGEOMETRY& v = walk.geometry;
  OPERATION& operation = walk.job.operation;
  std::uint64_t& recordNumber = position.recordNumber;
  const std::size_t recordBytes = FileRecordBytes(v);
  const std::uint32_t batchLimit = static_cast<std::uint32_t>(
      std::clamp<std::size_t>(kMaxBatchBytes / recordBytes, 1, kBatchRecords));
  const std::uint64_t runEnd = recordNumber + RecordsInRun(v, run);
  const std::uint32_t recordCount = NtfsState(walk.job.volume)->mftRecordCount;
  std::uint64_t sector = RunStartSector(v, run);
  std::uint64_t left = std::min(RecordsOnSource(walk.job.volume, run), position.readBudget);
  position.readBudget -= left;
  while (left > 0 && operation.Running() && recordNumber <= std::numeric_limits<std::uint32_t>::max()) {
    const auto batch = static_cast<std::uint32_t>(std::min<std::uint64_t>(left, batchLimit));
    buffer.resize(std::size_t{batch} * recordBytes);
    // A record that cannot be read reads as zeros, which no record check passes.
    walk.unread.Append(walk.job.volume.ReadSectors(buffer, sector));
    operation.Progress(recordNumber, recordCount);
    for (std::uint32_t i = 0; i < batch && recordNumber <= std::numeric_limits<std::uint32_t>::max(); ++i) {
      std::span<std::uint8_t> record(buffer.data() + std::size_t{i} * recordBytes, recordBytes);
      HandleRecord(walk, record, static_cast<std::uint32_t>(recordNumber), sector);
      sector += FileRecordSectors(v);
      ++recordNumber;
    }
    left -= batch;
  }
  recordNumber = runEnd;  // the part past the source's end holds no records
}

// Reads the record an entry points at into record; its sector, or nothing
// when it cannot be located, read or checked.
std::optional<std::uint64_t> ReadListedRecord(const Volume& volume, const LISTENTRY& entry,
                                              std::vector<std::uint8_t>& record, READREPORT& unread) {
  std::optional<std::uint64_t> sector = LocateRecord(volume, entry.recordNumber);
  if (!sector) return std::nullopt;
  unread.Append(volume.ReadSectors(record, *sector));
  if (!CheckFileRecord(record)) return std::nullopt;
  return sector;
}

// What reading the records an attribute list names needs.
struct ListedRead {
  const Volume& volume;
  std::vector<std::uint8_t>& record;
  READREPORT& unread;

  std::optional<std::uint64_t> Read(const LISTENTRY& entry) const {
    return ReadListedRecord(volume, entry, record, unread);
  }
};

// A record crowded enough to need a list may have moved its file names to an
// extension record; without this the file would lose its name and folder.
void ReadListedName(const ListedRead& read, const std::vector<LISTENTRY>& entries, NODE& node) {
  for (const LISTENTRY& entry : entries) {
    if (entry.type != ATTR_FILE_NAME || !read.Read(entry)) continue;
    NODE named;
    ReadNameAndDates(read.record, named);
    if (named.name.empty()) continue;
    node.name = std::move(named.name);
    node.parentId = named.parentId;
    return;
  }
}

// Fills node from the data attribute an entry points at. True when node got
// its data from it.
bool ReadListedEntry(const ListedRead& read, const LISTENTRY& entry, NODE& node) {
  std::optional<std::uint64_t> sector = read.Read(entry);
  if (!sector) return false;
  AttributeWalk walk(read.record);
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
void AddListedPiece(const ListedRead& read, const LISTENTRY& entry, NODE& node) {
  std::optional<std::uint64_t> sector = read.Read(entry);
  if (!sector) return;
  AttributeWalk walk(read.record);
  while (std::optional<ATTRIBUTEVIEW> attribute = walk.Next()) {
    if (attribute->type != ATTR_DATA || AttributeId(*attribute) != entry.attributeId) continue;
    if (IsNonResident(*attribute) && StartingVcn(*attribute) == entry.startingVcn) {
      AddLocation(&node, *sector, static_cast<std::uint16_t>(attribute->offset));
    }
    return;
  }
}

}  // namespace

int ReadListedStreams(const Volume& volume, ByteSpan record, NODE& node, READREPORT& unread) {
  AttributeWalk walk(record);
  std::optional<ATTRIBUTEVIEW> list;
  while ((list = walk.Next()) && list->type != ATTR_ATTRIBUTE_LIST) {
  }
  if (!list) return 1;
  std::vector<std::uint8_t> extension(FileRecordBytes(volume.Geometry()));
  const ListedRead read{volume, extension, unread};
  const std::vector<LISTENTRY> entries = ReadListedEntries(volume, *list, unread);
  if (node.name.empty()) ReadListedName(read, entries, node);
  NODE* filled = nullptr;  // the stream node filled last
  for (const LISTENTRY& entry : entries) {
    if (entry.type != ATTR_DATA) continue;
    // Later pieces continue the stream filled last: their locations follow
    // its first one, in list order, so the extraction can write it whole.
    if (entry.startingVcn != 0) {
      if (filled != nullptr) AddListedPiece(read, entry, *filled);
      continue;
    }
    NODE* target = filled ? AddStreamNode(node, *filled) : &node;
    if (ReadListedEntry(read, entry, *target)) filled = target;
  }
  DropEmptyStreams(node);
  return 1;
}

std::uint32_t RecordsInClusters(const VOLUMEGEOMETRY& v, std::uint64_t clusters) {
  const std::uint32_t recordSectors = FileRecordSectors(v);
  if (recordSectors == 0) return 0;
  const std::uint64_t limit = std::numeric_limits<std::uint32_t>::max();
  if (clusters > limit * std::uint64_t{recordSectors}) return static_cast<std::uint32_t>(limit);
  return static_cast<std::uint32_t>(std::min(limit, clusters * v.sectorsPerCluster / recordSectors));
}

std::optional<std::uint64_t> LocateRecord(const Volume& volume, std::uint32_t recordNumber) {
  const VOLUMEGEOMETRY& v = volume.Geometry();
  const NTFSSTATE* state = NtfsState(volume);
  if (state == nullptr || FileRecordSectors(v) == 0) return std::nullopt;
  std::uint64_t before = 0;
  for (const RUN* run = state->mftRunList; run != nullptr; run = run->next) {
    const std::uint64_t inRun = RecordsInRun(v, *run);
    if (recordNumber < before + inRun) {
      return RunStartSector(v, *run) + (recordNumber - before) * FileRecordSectors(v);
    }
    before += inRun;
  }
  return std::nullopt;
}

int ScanNtfs(SCANJOB& job) {
  const Volume& volume = job.volume;
  const VOLUMEGEOMETRY& v = volume.Geometry();
  const NTFSSTATE* state = NtfsState(volume);
  READREPORT unread;
  std::vector<std::uint8_t> buffer;
  try {
    if (state != nullptr && FileRecordSectors(v) != 0 && v.sectorsPerCluster != 0) {
      TableWalk walk{job, v, unread, {}};
      ScanPosition position{0, SourceSectors(volume) / FileRecordSectors(v) + 1};
      for (const RUN* run = state->mftRunList; run != nullptr && job.operation.Running() && position.readBudget > 0;
           run = run->next) {
        ScanRun(walk, *run, position, buffer);
      }
      walk.extensions.Stitch(volume, job.operation, unread);
    }
  } catch (const std::bad_alloc&) {
    // Out of memory ends the scan; what was found so far stays.
  }
  job.operation.NoteUnread(unread);
  return job.operation.Running() ? 1 : 0;
}
