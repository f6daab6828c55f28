// What the search for volumes asks of a FAT volume before it is opened: its
// label, and whether its first FAT lies right after the boot area.
#include <string>
#include <vector>

#include "engine/scan/fat_chain.h"
#include "engine/scan/fat_file_system.h"
#include "engine/scan/fat_names.h"
#include "engine/volume/boot_sector.h"
#include "engine/volume/fat_bpb.h"
#include "engine/volume/wide_text.h"

namespace {

constexpr std::uint8_t kAttributeVolumeId = 0x08;
constexpr std::uint8_t kAttributeLongName = 0x0F;
// The label sits among a root directory's first entries.
constexpr std::uint64_t kMaxRootBytesRead = 64 * 1024;

std::string FatText(ByteSpan name) {
  std::u16string text;
  for (std::uint8_t byte : name) text.push_back(OemCharacter(byte));
  while (!text.empty() && text.back() == u' ') text.pop_back();
  return Utf16ToUtf8(text);
}

std::string RootDirectoryLabel(ByteSpan directory) {
  for (std::size_t at = 0; at + FAT_ENTRY_BYTES <= directory.size(); at += FAT_ENTRY_BYTES) {
    const std::uint8_t first = directory[at];
    if (first == 0x00) break;
    const std::uint8_t attributes = directory[at + 11];
    if (first == 0xE5 || attributes == kAttributeLongName || (attributes & kAttributeVolumeId) == 0) continue;
    return FatText(directory.subspan(at, 11));
  }
  return "";
}

// The root directory's first bytes: the fixed area of FAT12/16, the root
// cluster of FAT32.
std::vector<std::uint8_t> RootDirectoryStart(const SourceView& device, std::uint64_t volumeOffset, const FATBPB& bpb,
                                             ByteSpan boot) {
  std::uint64_t sector = FatRootDirectorySector(bpb);
  std::uint64_t bytes = std::uint64_t{bpb.rootEntries} * FAT_ENTRY_BYTES;
  const std::uint32_t rootCluster = Le32(boot, 0x2C);
  if (bpb.entryBits == 32) {
    if (rootCluster < 2) return {};
    sector = FatDataAreaSector(bpb) + std::uint64_t{rootCluster - 2} * bpb.sectorsPerCluster;
    bytes = std::uint64_t{bpb.sectorsPerCluster} * bpb.bytesPerSector;
  }
  std::uint64_t offset = 0;
  if (__builtin_mul_overflow(sector, std::uint64_t{bpb.bytesPerSector}, &offset) ||
      __builtin_add_overflow(offset, volumeOffset, &offset)) {
    return {};
  }
  return ReadBytesWithin(device, offset, std::min(bytes, kMaxRootBytesRead));
}

}  // namespace

std::string FatFileSystem::Label(const SourceView& device, std::uint64_t volumeOffset, ByteSpan boot) const {
  if (boot.size() < BOOT_SECTOR_SIZE) return "";
  // The root directory's label entry is what current systems rename; the
  // boot sector's copy is the fallback.
  if (std::optional<FATBPB> bpb = ReadFatBpb(boot.first<BOOT_SECTOR_SIZE>())) {
    std::string label = RootDirectoryLabel(RootDirectoryStart(device, volumeOffset, *bpb, boot));
    if (!label.empty()) return label;
  }
  const std::size_t signature = variant_.extendedBootRecord;
  if (Le8(boot, signature) != 0x29) return "";
  std::string label = FatText(boot.subspan(signature + 5, 11));
  return label == "NO NAME" ? "" : label;
}

bool FatFileSystem::StructureFollows(const SourceView& device, std::uint64_t volumeOffset, ByteSpan boot) const {
  std::uint64_t fat = 0;
  if (__builtin_mul_overflow(std::uint64_t{Le16(boot, 0x0B)}, std::uint64_t{Le16(boot, 0x0E)}, &fat) ||
      __builtin_add_overflow(fat, volumeOffset, &fat)) {
    return false;
  }
  const std::vector<std::uint8_t> b = ReadBytesWithin(device, fat, 4);
  if (b.size() != 4) return false;
  // The first FAT entry holds the media byte with every higher bit set (the
  // second entry's bits change with the volume's clean-shutdown state).
  const bool media = b[0] == Le8(boot, 0x15) && b[1] == 0xFF;
  if (variant_.entryBits < 32) return media;
  return media && b[2] == 0xFF && (b[3] & 0x0F) == 0x0F;
}
