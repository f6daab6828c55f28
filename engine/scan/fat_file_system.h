#pragma once
// FAT12, FAT16 and FAT32 behind the file-system interface: one class, three
// entries, each with the record of what sets its variant apart.
#include <memory>

#include "engine/scan/fat_variant.h"
#include "engine/scan/item_stream.h"
#include "engine/volume/file_system.h"

class FatFileSystem final : public FileSystem {
 public:
  explicit FatFileSystem(const FATVARIANT& variant) : variant_(variant) {}
  std::uint8_t Kind() const override { return variant_.kind; }
  const char* Name() const override { return variant_.name; }
  std::optional<VOLUMEGEOMETRY> Recognise(ByteSpan bootSector, std::uint64_t startSector) const override;
  bool Load(Volume&) const override { return true; }
  std::uint32_t RootId(const VOLUMEGEOMETRY& geometry) const override { return geometry.fatKind; }
  void Scan(SCANJOB& job) const override;
  std::unique_ptr<ItemStream> OpenStream(const Volume& volume, const NODE& item) const override;
  DataIntactness JudgeIntact(IntactJudge& judge, const NODE& item) const override;
  bool StoresLocations() const override { return false; }
  void PutRecordFields(const VOLUMEGEOMETRY& geometry, VOLUMEINFO& record) const override;
  void TakeRecordFields(const VOLUMEINFO& record, VOLUMEGEOMETRY& geometry) const override;
  bool SameRecordedVolume(const VOLUMEINFO& recorded, const VOLUMEINFO& found) const override;
  std::uint64_t BackupBootSector(ByteSpan bootSector, const VOLUMEGEOMETRY& geometry) const override;
  std::vector<std::uint64_t> BackupBootSectorPlaces(std::uint64_t volumeSectors) const override;
  // Defined with the label, in fat_volume_facts.cpp.
  bool StructureFollows(const SourceView& device, std::uint64_t volumeOffset, ByteSpan bootSector) const override;
  std::string Label(const SourceView& device, std::uint64_t volumeOffset, ByteSpan bootSector) const override;

 private:
  const FATVARIANT& variant_;
};

// The data of a FAT item; defined beside the chain walk.
std::unique_ptr<ItemStream> OpenFatStream(const Volume& volume, const NODE& item);
