/*
 * Presents exFAT through the generic FileSystem interface, covering recognition from a boot sector
 * or its backup, loading, the deleted-files scan, and opening and judging an item's data. The
 * one-line overrides fix the kind, the name and the root id.
 */
#pragma once
// exFAT behind the file-system interface.
#include <memory>

#include "engine/scan/item_stream.h"
#include "engine/volume/file_system.h"

class ExfatFileSystem final : public FileSystem {
 public:
  std::uint8_t Kind() const override { return FS_EXFAT; }
  const char* Name() const override { return "exFAT"; }
  std::optional<VOLUMEGEOMETRY> Recognise(ByteSpan bootSector, std::uint64_t startSector) const override;
  std::optional<VOLUMEGEOMETRY> RecogniseBackup(const SourceView& device, std::uint64_t startSector,
                                                std::uint32_t sectorBytes) const override;
  bool Load(Volume& volume) const override;
  // The root node the scan fills has the root directory's first cluster as its id, so this is the
  // id that matches it.
  std::uint32_t RootId(const VOLUMEGEOMETRY& geometry) const override { return geometry.rootCluster; }
  void Scan(SCANJOB& job) const override;
  std::unique_ptr<ItemStream> OpenStream(const Volume& volume, const NODE& item) const override;
  DataIntactness JudgeIntact(IntactJudge& judge, const NODE& item) const override;
  // True because each scanned file records the device sector and byte holding its Stream
  // Extension, which ExfatStreamOffset maps back to a volume offset.
  bool StoresLocations() const override { return true; }
  // Defined in exfat_volume_record.cpp.
  void PutRecordFields(const VOLUMEGEOMETRY& geometry, VOLUMEINFO& record) const override;
  void TakeRecordFields(const VOLUMEINFO& record, VOLUMEGEOMETRY& geometry) const override;
  std::string DescribeRead(const Volume& volume, const NODE& item) const override;
  // Defined in exfat_volume_facts.cpp.
  std::uint64_t BackupBootSector(ByteSpan bootSector, const VOLUMEGEOMETRY& geometry) const override;
  std::vector<std::uint64_t> BackupBootSectorPlaces(std::uint64_t volumeSectors) const override;
  bool StructureFollows(const SourceView& device, std::uint64_t volumeOffset, ByteSpan bootSector) const override;
  std::string Label(const SourceView& device, std::uint64_t volumeOffset, ByteSpan bootSector) const override;
};
