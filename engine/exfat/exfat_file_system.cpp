/*
 * Connects exFAT to the engine's file system interface. Recognise works from one boot sector, and
 * RecogniseBackup reads the boot regions on the device. Load stores the state that Scan,
 * OpenStream, JudgeIntact and DescribeRead each need; each of them returns early when that state
 * is missing. Each of those calls builds an EXFATVOLUME reader over the state, except JudgeIntact,
 * which keeps one in the judge across items.
 */
#include "engine/exfat/exfat_file_system.h"

#include "engine/exfat/exfat_data.h"
#include "engine/exfat/exfat_scan.h"
#include "engine/exfat/exfat_volume.h"
#include "engine/scan/data_intact.h"
#include "engine/scan/scan_job.h"

namespace {

// The judge's own reader, so what it read of the bitmap serves the next item.
struct EXFATJUDGEREADER final : VOLUMESTATE {
  EXFATJUDGEREADER(const Volume& volume, const EXFATSTATE& state) : reader(volume, state) {}
  EXFATVOLUME reader;
};

}  // namespace

std::optional<VOLUMEGEOMETRY> ExfatFileSystem::Recognise(ByteSpan bootSector, std::uint64_t startSector) const {
  const std::optional<EXFATGEOMETRY> geometry = ExfatGeometryFromBootSector(bootSector);
  if (!geometry) return std::nullopt;
  return ExfatVolumeGeometry(*geometry, startSector);
}

std::optional<VOLUMEGEOMETRY> ExfatFileSystem::RecogniseBackup(const SourceView& device, std::uint64_t startSector,
                                                               std::uint32_t sectorBytes) const {
  std::uint64_t offset = 0;
  // The volume's byte offset, refused when the product overflows 64 bits.
  if (__builtin_mul_overflow(startSector, std::uint64_t{sectorBytes}, &offset)) return std::nullopt;
  const EXFATBOOTREAD boot = ReadExfatBootRegion(device, offset);
  // The start must be a whole number of the volume's own sectors, whose size may differ from
  // sectorBytes.
  if (!boot.geometry || offset % boot.geometry->BytesPerSector() != 0) return std::nullopt;
  return ExfatVolumeGeometry(*boot.geometry, offset / boot.geometry->BytesPerSector());
}

bool ExfatFileSystem::Load(Volume& volume) const {
  std::unique_ptr<EXFATSTATE> state = LoadExfatState(volume);
  if (state == nullptr) return false;
  volume.SetState(std::move(state));
  return true;
}

void ExfatFileSystem::Scan(SCANJOB& job) const {
  const EXFATSTATE* state = ExfatState(job.volume);
  if (state == nullptr) return;
  EXFATVOLUME reader(job.volume, *state);
  OPERATION& operation = job.operation;
  // Copies both counts into the operation and returns whether it is still running.
  ScanExfatVolume(reader, job.root, [&operation](std::uint64_t done, std::uint64_t total) {
    operation.doneCount = done;
    operation.totalCount = total;
    operation.Progress(done, total);
    return operation.Running();
  });
  // What the reader could not read is noted on the operation.
  operation.NoteUnread(reader.Unread());
}

std::unique_ptr<ItemStream> ExfatFileSystem::OpenStream(const Volume& volume, const NODE& item) const {
  const EXFATSTATE* state = ExfatState(volume);
  // With no state or a zero size, the stream is empty.
  if (state == nullptr || item.size == 0) return std::make_unique<PieceListStream>(std::vector<DATAPIECE>{});
  EXFATVOLUME reader(volume, *state);
  const EXFATFILEDATA data = ExfatFileDataOf(reader, item);
  // The entry-unreadable flag goes with the pieces.
  return std::make_unique<PieceListStream>(ExfatDataPieces(reader, PlanExfatData(reader, data)), data.entryUnreadable);
}

DataIntactness ExfatFileSystem::JudgeIntact(IntactJudge& judge, const NODE& item) const {
  const Volume& volume = judge.JudgedVolume();
  const EXFATSTATE* state = ExfatState(volume);
  if (state == nullptr) return DATA_NOT_JUDGED;
  // The extra slot may hold nothing or another type; only an EXFATJUDGEREADER is reused.
  auto* kept = dynamic_cast<EXFATJUDGEREADER*>(judge.Extra());
  if (kept == nullptr) {
    // Replaces the slot's contents, and the reader then stays for later items.
    judge.SetExtra(std::make_unique<EXFATJUDGEREADER>(volume, *state));
    kept = static_cast<EXFATJUDGEREADER*>(judge.Extra());
  }
  return JudgeExfatData(kept->reader, ExfatFileDataOf(kept->reader, item));
}

std::string ExfatFileSystem::DescribeRead(const Volume& volume, const NODE& item) const {
  const EXFATSTATE* state = ExfatState(volume);
  // Folders and items not found through the file system get no description.
  if (state == nullptr || item.IsFolder() || item.carvedOrigin != ORIGIN_FILE_SYSTEM) return {};
  EXFATVOLUME reader(volume, *state);
  return ExfatDataPathText(PlanExfatData(reader, ExfatFileDataOf(reader, item)).path);
}
