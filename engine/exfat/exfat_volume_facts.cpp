// What the search for volumes asks of an exFAT volume before it is opened:
// where its backup boot region lies, whether its first FAT lies where the boot
// sector says, and its label from the root directory's first cluster.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/exfat/exfat_boot.h"
#include "engine/exfat/exfat_entries.h"
#include "engine/exfat/exfat_file_system.h"
#include "engine/exfat/exfat_layout.h"
#include "engine/volume/wide_text.h"

namespace {

// The backup boot region's first sector, counted from the volume's start.
constexpr std::uint64_t kBackupBootSector = 12;
// The first two FAT entries: the media type with every higher bit set, then
// an end of chain.
constexpr std::uint32_t kMediaEntry = 0xFFFFFFF8;
constexpr std::uint32_t kEndOfChainEntry = 0xFFFFFFFF;
// The label sits among the root directory's first entries.
constexpr std::uint64_t kMaxRootBytesRead = 64 * 1024;

}  // namespace

std::uint64_t ExfatFileSystem::BackupBootSector(ByteSpan /*bootSector*/, const VOLUMEGEOMETRY& /*geometry*/) const {
  return kBackupBootSector;
}

std::vector<std::uint64_t> ExfatFileSystem::BackupBootSectorPlaces(std::uint64_t) const {
  return {kBackupBootSector};
}

bool ExfatFileSystem::StructureFollows(const SourceView& device, std::uint64_t volumeOffset, ByteSpan boot) const {
  const std::optional<EXFATGEOMETRY> geometry = ExfatGeometryFromBootSector(boot);
  std::uint64_t fat = 0;
  if (!geometry || __builtin_add_overflow(std::uint64_t{geometry->fatOffset} << geometry->bytesPerSectorShift,
                                          volumeOffset, &fat)) {
    return false;
  }
  const std::vector<std::uint8_t> entries = ReadBytesWithin(device, fat, 8);
  return entries.size() == 8 && Le32(entries, 0) == kMediaEntry && Le32(entries, 4) == kEndOfChainEntry;
}

std::string ExfatFileSystem::Label(const SourceView& device, std::uint64_t volumeOffset, ByteSpan boot) const {
  const std::optional<EXFATGEOMETRY> geometry = ExfatGeometryFromBootSector(boot);
  std::uint64_t root = 0;
  if (!geometry || !geometry->IsHeapCluster(geometry->rootCluster) ||
      __builtin_add_overflow(geometry->ClusterOffset(geometry->rootCluster), volumeOffset, &root)) {
    return "";
  }
  const std::vector<std::uint8_t> directory =
      ReadBytesWithin(device, root, std::min<std::uint64_t>(geometry->ClusterBytes(), kMaxRootBytesRead));
  const ByteSpan entries(directory);
  for (std::size_t at = 0; at + EXFAT_ENTRY_BYTES <= entries.size(); at += EXFAT_ENTRY_BYTES) {
    if (entries[at] == EXFAT_END_OF_DIRECTORY) break;
    if (entries[at] == EXFAT_VOLUME_LABEL) return Utf16ToUtf8(ExfatLabelOf(entries.subspan(at, EXFAT_ENTRY_BYTES)));
  }
  return "";
}
