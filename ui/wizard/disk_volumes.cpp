/*
 * Turns the volumes of a disk or disk image into list texts and information lines for the wizard,
 * and opens a chosen one as the session's source. ReadImageDisk opens the file as a source device,
 * reads its partition table and finds the volumes at the partitions' starts. OpenDiskVolume hands
 * OpenSource the volume's start, sector size and, for one found through its backup boot sector,
 * that boot sector.
 */
#include "ui/wizard/disk_volumes.h"

#include <memory>

#include "engine/disk/partition_table.h"
#include "engine/filesystems/file_system_table.h"
#include "engine/session/source_open.h"
#include "engine/volume/drive_records.h"
#include "engine/volume/volume_info.h"
#include "platform/source_device.h"
#include "ui/wizard/drive_tree.h"

namespace {

QString SizeText(std::uint64_t sectors, std::uint32_t sectorSize) {
  // The byte count is sectors times sector size, e.g. 32768 sectors of 512 bytes give 16777216
  // bytes, which SizeRuleText turns into text.
  return QString::fromStdU16String(SizeRuleText(static_cast<std::int64_t>(sectors * sectorSize)));
}

// "FAT16 "SIXTEEN" (16.00 MB)".
QString VolumeText(const FOUNDVOLUME& v) {
  // A volume without a label shows no quotes at all, only the file system name and the size.
  QString text = QString::fromLatin1(FileSystemName(v.fileSystemKind));
  if (!v.label.empty()) text += QStringLiteral(" \"%1\"").arg(QString::fromStdString(v.label));
  return text + QStringLiteral(" (%1)").arg(SizeText(v.sectorCount, v.bytesPerSector));
}

QString FoundByText(VOLUMEFINDER finder) {
  switch (finder) {
    case VOLUMEFINDER::Table: return QStringLiteral("Partition table");
    case VOLUMEFINDER::BootSector: return QStringLiteral("Boot sector");
    case VOLUMEFINDER::BackupBootSector: return QStringLiteral("Backup boot sector");
  }
  // Reached only for a finder value other than the three named ones; the Found By line then ends
  // empty.
  return QString();
}

}  // namespace

std::optional<IMAGEDISK> ReadImageDisk(const QString& path) {
  platform::OpenResult opened = platform::OpenSourceDevice(path.toStdString());
  if (opened.device == nullptr) return std::nullopt;
  // The opened device moves into a shared pointer inside one view, which both the table read and
  // the volume lookup use.
  const SourceView device(std::shared_ptr<platform::SourceDevice>(std::move(opened.device)));
  std::optional<PARTITIONTABLE> table = ReadPartitionTable(device);
  // A file that opens but yields no partition table gives nothing, just like one that does not
  // open.
  if (!table) return std::nullopt;
  return IMAGEDISK{*table, TableVolumes(device, *table)};
}

QString PartitionText(const PARTITION& partition, std::uint32_t sectorSize, const FOUNDVOLUME* volume) {
  const QString head = QStringLiteral("Partition %1: ").arg(partition.index);
  if (volume != nullptr) return head + VolumeText(*volume);
  return head + QStringLiteral("no volume (%1)").arg(SizeText(partition.sectorCount, sectorSize));
}

QString FoundVolumeText(const FOUNDVOLUME& volume) {
  return QStringLiteral("Volume at sector %1: ").arg(volume.startSector) + VolumeText(volume);
}

void ShowDiskVolumeInformation(CXtndListBox& list, const DISKVOLUMESOURCE& source) {
  const FOUNDVOLUME& v = source.volume;
  ShowInformationLines(list, source.name,
                       {QStringLiteral("Volume Name: ") + QString::fromStdString(v.label),
                        QStringLiteral("File System: ") + QString::fromLatin1(FileSystemName(v.fileSystemKind)),
                        QStringLiteral("Start Sector: %1").arg(v.startSector),
                        QStringLiteral("Size: ") + SizeText(v.sectorCount, v.bytesPerSector),
                        QStringLiteral("Found By: ") + FoundByText(v.foundBy),
                        QStringLiteral("Source: ") + source.path});
}

int OpenDiskVolume(const DISKVOLUMESOURCE& source) {
  const FOUNDVOLUME& v = source.volume;
  // Only a volume found through its backup boot sector passes that sector as the alternate; every
  // other volume passes 0.
  const std::uint64_t alternate = v.foundBy == VOLUMEFINDER::BackupBootSector ? v.bootSector : 0;
  // The source kind follows where the volume lies: an image file, or otherwise the path opened as
  // a logical drive.
  const int kind = source.imageFile ? SOURCE_IMAGE_FILE : SOURCE_LOGICAL_DRIVE;
  return OpenSource(0, kind, source.path.toStdU16String(), v.startSector, v.bytesPerSector, alternate);
}
