// What the search for volumes asks of an NTFS volume before it is opened: its
// label (the $Volume record's volume name), and whether the master file
// table lies where the boot sector puts it.
#include <string>
#include <vector>

#include "engine/scan/ntfs_file_system.h"
#include "engine/scan/ntfs_record.h"
#include "engine/volume/wide_text.h"

namespace {

constexpr std::uint64_t kVolumeRecord = 3;
constexpr std::uint32_t kVolumeNameType = 0x60;
constexpr std::uint32_t kEndOfAttributes = 0xFFFFFFFF;
constexpr std::uint64_t kMaxRecordBytes = 64 * 1024;

std::uint64_t ClusterBytes(ByteSpan boot) { return std::uint64_t{Le16(boot, 0x0B)} * Le8(boot, 0x0D); }

// Where the master file table begins on device; nothing when that overflows.
std::optional<std::uint64_t> MftOffset(std::uint64_t volumeOffset, ByteSpan boot) {
  std::uint64_t offset = 0;
  if (__builtin_mul_overflow(Le64(boot, 0x30), ClusterBytes(boot), &offset) ||
      __builtin_add_overflow(offset, volumeOffset, &offset)) {
    return std::nullopt;
  }
  return offset;
}

std::string VolumeNameOf(ByteSpan record) {
  std::size_t at = Le16(record, 0x14);
  while (Fits(record, at, 16)) {
    const std::uint32_t type = Le32(record, at);
    const std::uint32_t length = Le32(record, at + 4);
    if (type == kEndOfAttributes || length < 16 || !Fits(record, at, length)) break;
    if (type == kVolumeNameType && Le8(record, at + 8) == 0) {
      const std::size_t valueLength = Le32(record, at + 0x10);
      const std::size_t valueOffset = at + Le16(record, at + 0x14);
      if (!Fits(record, valueOffset, valueLength)) break;
      std::u16string name;
      for (std::size_t i = 0; i + 1 < valueLength; i += 2) name.push_back(Le16(record, valueOffset + i));
      return Utf16ToUtf8(name);
    }
    at += length;
  }
  return "";
}

}  // namespace

std::string NtfsFileSystem::Label(const SourceView& device, std::uint64_t volumeOffset, ByteSpan boot) const {
  const auto raw = static_cast<std::int8_t>(Le8(boot, 0x40));
  const std::uint64_t recordBytes = raw < 0 ? (-raw < 32 ? 1ULL << -raw : 0) : raw * ClusterBytes(boot);
  if (recordBytes < NTFS_BLOCK_BYTES || recordBytes > kMaxRecordBytes || recordBytes % NTFS_BLOCK_BYTES != 0) return "";
  const std::optional<std::uint64_t> mft = MftOffset(volumeOffset, boot);
  std::uint64_t offset = 0;
  if (!mft || __builtin_add_overflow(*mft, kVolumeRecord * recordBytes, &offset)) return "";
  std::vector<std::uint8_t> record = ReadBytesWithin(device, offset, recordBytes);
  if (record.size() != recordBytes || CheckFileRecord(record) == 0) return "";
  return VolumeNameOf(record);
}

bool NtfsFileSystem::StructureFollows(const SourceView& device, std::uint64_t volumeOffset, ByteSpan boot) const {
  const std::optional<std::uint64_t> mft = MftOffset(volumeOffset, boot);
  if (!mft) return false;
  const std::vector<std::uint8_t> b = ReadBytesWithin(device, *mft, 4);
  return b.size() == 4 && b[0] == 'F' && b[1] == 'I' && b[2] == 'L' && b[3] == 'E';
}
