#pragma once
// NTFS behind the file-system interface, and what it keeps about an open volume.
#include <memory>

#include "engine/scan/item_stream.h"
#include "engine/volume/file_system.h"
#include "engine/volume/run.h"
#include "engine/volume/volume.h"

// Where the master file table lies, read once when the volume opens.
struct NTFSSTATE final : VOLUMESTATE {
  NTFSSTATE() = default;
  NTFSSTATE(const NTFSSTATE&) = delete;
  NTFSSTATE& operator=(const NTFSSTATE&) = delete;
  ~NTFSSTATE() override { FreeRunList(&mftRunList); }

  RUN* mftRunList = nullptr;         // the table's data runs, in stream order
  std::uint32_t mftRecordCount = 0;  // records the table's data attribute says it holds
};

// The table's layout of an NTFS volume; null for a volume without one.
const NTFSSTATE* NtfsState(const Volume& volume);

// Finds where the master file table lies (record 0, or its mirror; through
// its attribute list when the table is that fragmented) and keeps it in the
// volume. False when it cannot be found.
bool LoadMftLayout(Volume& volume);

class NtfsFileSystem final : public FileSystem {
 public:
  std::uint8_t Kind() const override { return FS_NTFS; }
  const char* Name() const override { return "NTFS"; }
  std::optional<VOLUMEGEOMETRY> Recognise(ByteSpan bootSector, std::uint64_t startSector) const override;
  bool Load(Volume& volume) const override { return LoadMftLayout(volume); }
  std::uint32_t RootId(const VOLUMEGEOMETRY&) const override;
  void Scan(SCANJOB& job) const override;
  std::unique_ptr<ItemStream> OpenStream(const Volume& volume, const NODE& item) const override;
  DataIntactness JudgeIntact(IntactJudge& judge, const NODE& item) const override;
  bool StoresLocations() const override { return true; }
  void PutRecordFields(const VOLUMEGEOMETRY& geometry, VOLUMEINFO& record) const override;
  void TakeRecordFields(const VOLUMEINFO& record, VOLUMEGEOMETRY& geometry) const override;
  // A deleted file's attribute list may have lost pieces nothing holds any more.
  bool MayMissData(const NODE& item) const override { return !item.IsLive(); }
  // The volume's last sector, just past the sectors its boot sector counts.
  std::uint64_t BackupBootSector(ByteSpan, const VOLUMEGEOMETRY& geometry) const override {
    return geometry.totalSectors;
  }
  // The partition's last sector.
  std::vector<std::uint64_t> BackupBootSectorPlaces(std::uint64_t volumeSectors) const override {
    if (volumeSectors < 2) return {};
    return {volumeSectors - 1};
  }
  // Defined with the label, in ntfs_volume_facts.cpp.
  bool StructureFollows(const SourceView& device, std::uint64_t volumeOffset, ByteSpan bootSector) const override;
  std::string Label(const SourceView& device, std::uint64_t volumeOffset, ByteSpan bootSector) const override;
};

// The data of an NTFS item, and the judgement of its clusters; each in its own file.
std::unique_ptr<ItemStream> OpenNtfsStream(const Volume& volume, const NODE& item);
DataIntactness JudgeNtfsFile(IntactJudge& judge, const NODE& item);
