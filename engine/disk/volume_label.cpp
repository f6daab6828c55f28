/*
 * Finds the label of a FAT or NTFS volume from its boot sector plus one bounded read. NTFS locates
 * the $Volume record through the MFT, restores its update-sequence tails and walks its attributes.
 * FAT scans the root directory, then falls back to the boot sector's label field. Every read goes
 * through ReadUpTo.
 */
#include "engine/disk/volume_label.h"

#include <vector>

#include "engine/disk/boot_probe.h"
#include "engine/scan/fat_names.h"
#include "engine/volume/boot_sector.h"
#include "engine/volume/fat_bpb.h"
#include "engine/volume/volume_info.h"
#include "engine/volume/wide_text.h"

namespace {

// A root directory's label sits among its first entries; a $Volume record is
// at most a few KiB.
constexpr std::size_t kMaxLabelRead = 64 * 1024;
constexpr std::uint8_t kFatAttributeVolumeId = 0x08;
constexpr std::uint8_t kFatAttributeLongName = 0x0F;
constexpr std::uint32_t kNtfsVolumeRecord = 3;
constexpr std::uint32_t kNtfsVolumeNameType = 0x60;
constexpr std::uint32_t kNtfsEndOfAttributes = 0xFFFFFFFF;

std::vector<std::uint8_t> ReadUpTo(platform::SourceDevice& device, std::uint64_t offset, std::uint64_t count) {
  // Capped at kMaxLabelRead, so a large root is only read in part. On a read error the vector is
  // emptied, so callers see no entries.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::min<std::uint64_t>(count, kMaxLabelRead)));
  platform::ReadResult r = device.ReadAt(offset, bytes.data(), bytes.size());
  bytes.resize(r.error == 0 ? r.bytesRead : 0);
  return bytes;
}

std::string FatText(ByteSpan name) {
  std::u16string text;
  for (std::uint8_t byte : name) text.push_back(OemCharacter(byte));
  while (!text.empty() && text.back() == u' ') text.pop_back();
  return Utf16ToUtf8(text);
}

std::string RootDirectoryLabel(ByteSpan directory) {
  // Each entry is 32 bytes. A first byte of 0x00 ends the directory and 0xE5 marks a deleted
  // entry. Long-name entries (0x0F) also have the 0x08 bit set, so they are skipped explicitly.
  // The first remaining entry with that bit gives its 11 name bytes.
  for (std::size_t at = 0; at + 32 <= directory.size(); at += 32) {
    std::uint8_t first = directory[at];
    if (first == 0x00) break;
    std::uint8_t attributes = directory[at + 11];
    if (first == 0xE5 || attributes == kFatAttributeLongName || (attributes & kFatAttributeVolumeId) == 0) continue;
    return FatText(directory.subspan(at, 11));
  }
  return "";
}

std::string FatLabel(platform::SourceDevice& device, std::uint64_t volumeOffset, ByteSpan boot) {
  std::optional<FATBPB> bpb = ReadFatBpb(boot.first<BOOT_SECTOR_SIZE>());
  bool fat32 = IsFat32BootSector(boot.first<BOOT_SECTOR_SIZE>()) != 0;
  if (bpb) {
    // FAT12/16 keep a fixed root of rootEntries 32-byte entries; for example, 512 entries are
    // 16384 bytes. FAT32 instead reads the root's first cluster, located from the data area and
    // the cluster number at 0x2C, with clusters numbered from 2.
    std::uint64_t sector = FatRootDirectorySector(*bpb);
    std::uint64_t bytes = std::uint64_t{bpb->rootEntries} * 32;
    std::uint32_t rootCluster = Le32(boot, 0x2C);
    if (bpb->entryBits == 32 && rootCluster >= 2) {
      sector = FatDataAreaSector(*bpb) + std::uint64_t{rootCluster - 2} * bpb->sectorsPerCluster;
      bytes = std::uint64_t{bpb->sectorsPerCluster} * bpb->bytesPerSector;
    }
    std::string label = RootDirectoryLabel(ReadUpTo(device, volumeOffset + sector * bpb->bytesPerSector, bytes));
    if (!label.empty()) return label;
  }
  // The label is only read when the byte at 0x26 (0x42 on FAT32) holds 0x29. It lies 5 bytes on,
  // past the 4-byte serial number.
  std::size_t signature = fat32 ? 0x42 : 0x26;
  if (Le8(boot, signature) != 0x29) return "";
  std::string label = FatText(boot.subspan(signature + 5, 11));
  return label == "NO NAME" ? "" : label;
}

// Puts back the last two bytes of each 512-byte block that the update
// sequence replaced; false when a block does not carry the sequence number.
bool RepairUpdateSequence(std::vector<std::uint8_t>& record) {
  // count includes the sequence number itself. For example, count 3 covers two blocks with tails
  // at 510 and 1022, and needs at least 1024 bytes.
  std::uint16_t offset = Le16(record, 0x04);
  std::uint16_t count = Le16(record, 0x06);
  if (count == 0 || !Fits(record, offset, std::size_t{count} * 2) || (count - 1) * std::size_t{512} > record.size())
    return false;
  std::uint16_t sequence = Le16(record, offset);
  for (std::size_t block = 1; block < count; ++block) {
    std::size_t tail = block * 512 - 2;
    if (Le16(record, tail) != sequence) return false;
    WriteLe<std::uint16_t>(record, tail, Le16(record, offset + 2 * block));
  }
  return true;
}

std::string VolumeNameOf(ByteSpan record) {
  // Attributes follow one another from the offset at 0x14. The walk stops at the end marker, at a
  // length under 16 (which could not advance) or at one running past the record. Only a resident
  // attribute (byte 8 zero) holds its value in place.
  std::size_t at = Le16(record, 0x14);
  while (Fits(record, at, 16)) {
    std::uint32_t type = Le32(record, at);
    std::uint32_t length = Le32(record, at + 4);
    if (type == kNtfsEndOfAttributes || length < 16 || !Fits(record, at, length)) break;
    if (type == kNtfsVolumeNameType && Le8(record, at + 8) == 0) {
      std::size_t valueLength = Le32(record, at + 0x10);
      std::size_t valueOffset = at + Le16(record, at + 0x14);
      if (!Fits(record, valueOffset, valueLength)) break;
      std::u16string name;
      for (std::size_t i = 0; i + 1 < valueLength; i += 2) name.push_back(Le16(record, valueOffset + i));
      return Utf16ToUtf8(name);
    }
    at += length;
  }
  return "";
}

std::string NtfsLabel(platform::SourceDevice& device, std::uint64_t volumeOffset, ByteSpan boot) {
  std::uint64_t clusterBytes = std::uint64_t{Le16(boot, 0x0B)} * Le8(boot, 0x0D);
  auto raw = static_cast<std::int8_t>(Le8(boot, 0x40));
  // A negative byte at 0x40 means 2 to its magnitude, so -10 gives 1024 bytes. A positive one
  // counts clusters, so 1 with 4096-byte clusters gives 4096. Magnitudes of 32 or more give 0,
  // which the check below rejects.
  std::uint64_t recordBytes = raw < 0 ? (-raw < 32 ? 1ULL << -raw : 0) : raw * clusterBytes;
  if (recordBytes < 512 || recordBytes > kMaxLabelRead || recordBytes % 512 != 0) return "";
  std::uint64_t mft = 0;
  if (__builtin_mul_overflow(Le64(boot, 0x30), clusterBytes, &mft)) return "";
  std::uint64_t offset = 0;
  if (__builtin_add_overflow(mft, volumeOffset, &offset) ||
      __builtin_add_overflow(offset, kNtfsVolumeRecord * recordBytes, &offset)) {
    return "";
  }
  std::vector<std::uint8_t> record = ReadUpTo(device, offset, recordBytes);
  if (record.size() != recordBytes || Le32(record, 0) != 0x454C4946 || !RepairUpdateSequence(record)) return "";
  return VolumeNameOf(record);
}

}  // namespace

std::string ReadVolumeLabel(platform::SourceDevice& device, std::uint64_t volumeOffset, ByteSpan bootSector) {
  std::optional<PROBEDVOLUME> probed = ProbeBootSector(bootSector);
  if (!probed) return "";
  if (probed->fileSystemKind == FS_NTFS) return NtfsLabel(device, volumeOffset, bootSector);
  return FatLabel(device, volumeOffset, bootSector);
}
