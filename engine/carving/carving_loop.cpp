// Design note. The source is read front to back in windows of whole 63-sector
// chunks (about 256 KiB, so a window is still in the processor's cache when
// its sectors are examined), and each sector is examined in the window. A
// sector is handed from group to group until one accepts it. A find does not
// hide the files that start inside it (a find measured too long would lose
// them): only MP3 streams are stepped over, whose aligned frames are claimed.
// A find whose measure the user stopped is dropped: a half-walked structure
// says nothing about where the file ends. The groups'
// order is the order their (length, offset) pairs first occur in the
// selected list, so the group of the record that is last in the catalogue is
// asked first.
//
// The MP3 entry (pattern "ID" in the two-byte offset-0 group) is special: MP3
// streams mostly begin with a frame sync, not with a fixed pattern, so every
// sector is offered to it first; when the sector's first bytes are not
// MP3-like, the group is asked again with the sector's own bytes.
#include "engine/carving/carving_loop.h"

#include <algorithm>
#include <new>
#include <vector>

#include "engine/carving/recognisers/carved_content.h"
#include "engine/carving/recognisers/format_descriptor.h"
#include "engine/carving/signature_catalogue.h"
#include "engine/carving/signature_groups.h"
#include "engine/volume/file_system.h"
#include "engine/volume/item_tree.h"

namespace {

constexpr std::uint64_t kChunkSectors = 63;
constexpr std::size_t kWindowBytes = 1 << 18;

enum class Outcome { Added, NotRecognised };

struct SECTORWALK {
  const Volume& volume;
  OPERATION& operation;
  NODE* rawData;
  std::uint32_t sectorSize;
  std::uint64_t nextSector;  // where the walk goes on after the sector just examined
  bool mp3Tried;
  CARVESEARCH search;  // what this search's recognisers share
};

bool IsMp3Extension(const char (&extension)[32]) {
  return (extension[0] | 0x20) == 'm' && (extension[1] | 0x20) == 'p' && extension[2] == '3' && extension[3] == '\0';
}

// Runs the entry's recogniser, or takes a type without one as found; adds the file when accepted.
Outcome Dispatch(const SIGNATUREENTRY& entry, std::uint64_t sectorNumber, const std::uint8_t* sector,
                 SECTORWALK& walk) {
  if (entry.record.typeNumber == TYPE_MP3) {
    if (!LooksLikeMp3Start(sector)) return Outcome::NotRecognised;
    walk.mp3Tried = true;
  }
  // A record of a catalogue of one's own may name a type no format measures:
  // its finds are taken as they are, with the File Size chosen for the search.
  RecogniserResult result{entry.record.typeNumber != 0, 0, 0, {}};
  if (Recogniser recogniser = FindRecogniser(entry.record.typeNumber)) {
    try {
      CarvedContent content(walk.volume, sectorNumber, walk.search);
      result = recogniser(content);
    } catch (const std::bad_alloc&) {
      result = Rejected();
    }
  }
  // A measure the user stopped says nothing of where the file ends: the find is dropped.
  if (!result.accepted || !walk.operation.Running()) return Outcome::NotRecognised;
  FILESIGNATURE work = entry.record;
  if (!result.extension.empty()) {
    std::fill(std::begin(work.extension), std::end(work.extension), '\0');
    std::copy_n(result.extension.begin(), std::min(result.extension.size(), sizeof work.extension - 1),
                work.extension);
  }
  AddCarvedFile(walk.volume, walk.rawData, sectorNumber, work, result.size);
  walk.nextSector = sectorNumber + std::max<std::uint64_t>(1, (result.skip + walk.sectorSize - 1) / walk.sectorSize);
  return Outcome::Added;
}

void AddAlternates(const SIGNATUREENTRY& entry, std::uint64_t sectorNumber, SECTORWALK& walk) {
  for (const std::string& extension : entry.alternates) {
    FILESIGNATURE work = entry.record;
    std::fill(std::begin(work.extension), std::end(work.extension), '\0');
    std::copy_n(extension.begin(), std::min(extension.size(), sizeof work.extension - 1), work.extension);
    AddCarvedFile(walk.volume, walk.rawData, sectorNumber, work, 0);
  }
}

// Offers the sector to the groups in order; sets walk.nextSector.
void ExamineSector(const SIGNATUREINDEX& index, std::uint64_t sectorNumber, const std::uint8_t* sector,
                   SECTORWALK& walk) {
  walk.nextSector = sectorNumber + 1;
  walk.mp3Tried = false;
  if (index.Passes(sector, walk.sectorSize)) return;
  bool forcedLookupMade = false;
  for (const SIGNATUREGROUP& group : index.groups) {
    if (!walk.operation.Running()) return;
    bool forcedHere = group.id3Entry != nullptr && !forcedLookupMade;
    const SIGNATUREENTRY* entry = forcedHere ? group.id3Entry : group.Find(sector);
    forcedLookupMade = forcedLookupMade || forcedHere;
    bool retried = false;
    while (entry != nullptr) {
      if (Dispatch(*entry, sectorNumber, sector, walk) == Outcome::Added) return;
      if (!entry->alternates.empty()) {
        AddAlternates(*entry, sectorNumber, walk);
        return;
      }
      if (!IsMp3Extension(entry->record.extension) || walk.mp3Tried || !forcedHere || retried) break;
      retried = true;
      entry = group.Find(sector);
    }
  }
}

NODE* CreateRawDataFolder(const Volume& volume, NODE* root) {
  const bool fat = volume.Driver() != nullptr && !volume.Driver()->StoresLocations();
  NODE* rawData = NewNode();
  rawData->flags = NODE_FOLDER | NODE_LIVE;
  rawData->parentId = fat ? 1 : root->id;
  SetNodeName(*rawData, u"Raw Data");
  LinkChild(root, rawData);
  return rawData;
}

// Walks the volume's sectors (a whole disk's, or a recognised volume's own
// from its first sector to its last). A sector that cannot be read is tried
// alone and then read as zeros; the operation counts it and the walk goes on.
void WalkSectors(const SIGNATUREINDEX& index, SECTORWALK& walk) {
  const VOLUMEGEOMETRY& v = walk.volume.Geometry();
  // A damaged boot sector may claim far more sectors than the source holds;
  // past its end there is nothing to find, and walking terabytes of absent
  // sectors would never end.
  const std::uint64_t end = std::min(v.EndSector(), walk.volume.DeviceSectors());
  const std::uint64_t first = std::min(v.volumeStartSector, end);
  const std::uint64_t total = end - first;
  std::uint64_t windowSectors = std::max<std::uint64_t>(1, kWindowBytes / (kChunkSectors * walk.sectorSize)) * kChunkSectors;
  std::vector<std::uint8_t> window(windowSectors * walk.sectorSize);
  std::uint64_t sector = first;
  while (sector < end && walk.operation.Running()) {
    walk.operation.Progress(sector - first, total);
    std::uint64_t windowStart = sector;
    std::uint64_t windowEnd = std::min(windowStart + windowSectors, end);
    const std::span<std::uint8_t> bytes(window.data(), (windowEnd - windowStart) * walk.sectorSize);
    walk.operation.NoteUnread(walk.volume.ReadSectors(bytes, windowStart));
    while (sector < windowEnd && walk.operation.Running()) {
      ExamineSector(index, sector, window.data() + (sector - windowStart) * walk.sectorSize, walk);
      sector = walk.nextSector;
    }
  }
}

}  // namespace

int CarveSignatures(SCANJOB& job, const std::vector<FILESIGNATURE>& signatures) {
  NODE* rawData = CreateRawDataFolder(job.volume, job.root);
  std::uint32_t sectorSize = job.volume.SectorBytes();
  SIGNATUREINDEX index = BuildSignatureIndex(signatures, sectorSize);
  SECTORWALK walk{job.volume, job.operation, rawData, sectorSize, 0, false, {job.operation.RunFlag(), {}}};
  if (job.volume.Device().IsOpen()) WalkSectors(index, walk);
  FreeSignatureGroups(index.groups);
  return job.operation.Running() ? 1 : 0;
}
