// What the search for volumes asks of an NTFS volume before it is opened: its
// label (the $Volume record's volume name), and whether the master file
// table lies where the boot sector puts it.
#include <string>
#include <vector>

#include "engine/scan/attribute_walk.h"
#include "engine/scan/ntfs_file_system.h"
#include "engine/scan/ntfs_record.h"
#include "engine/volume/boot_sector.h"
#include "engine/volume/wide_text.h"

namespace {

// The $Volume record is file record 3 of the master file table, so Label reads it at the table's
// start plus three record sizes.
constexpr std::uint64_t kVolumeRecord = 3;
// NTFS attribute type of the volume name, whose resident value is the label in UTF-16LE.
constexpr std::uint32_t kVolumeNameType = 0x60;
// Upper bound on the record size taken from the boot sector, so damaged geometry cannot make Label
// read a huge buffer.
constexpr std::size_t kMaxRecordBytes = 64 * 1024;

// Where the master file table begins on device; nothing when that overflows.
std::optional<std::uint64_t> MftOffset(std::uint64_t volumeOffset, const VOLUMEGEOMETRY& g) {
  // Cluster number times cluster bytes, plus the volume's start; for example cluster 786432 with
  // 512-byte sectors and 8 sectors per cluster lies 3221225472 bytes into the volume.
  std::uint64_t offset = 0;
  if (__builtin_mul_overflow(g.mftCluster, std::uint64_t{g.bytesPerSector} * g.sectorsPerCluster, &offset) ||
      __builtin_add_overflow(offset, volumeOffset, &offset)) {
    return std::nullopt;
  }
  return offset;
}

// Nothing when boot is shorter than a boot sector, so NtfsGeometry is only handed a full one.
std::optional<VOLUMEGEOMETRY> GeometryOf(ByteSpan boot) {
  if (boot.size() < BOOT_SECTOR_SIZE) return std::nullopt;
  return NtfsGeometry(boot.first<BOOT_SECTOR_SIZE>(), 0);
}

// The first volume-name attribute with a resident value gives the label; attributes of that type
// that are not resident are skipped, and "" means none was found.
std::string VolumeNameOf(ByteSpan record) {
  AttributeWalk walk(record);
  while (std::optional<ATTRIBUTEVIEW> attribute = walk.Next()) {
    if (attribute->type != kVolumeNameType) continue;
    const std::optional<ByteSpan> value = ResidentValue(*attribute);
    if (!value) continue;
    std::u16string name;
    // Bytes are taken in little-endian pairs; an odd last byte is dropped.
    for (std::size_t i = 0; i + 1 < value->size(); i += 2) name.push_back(Le16(*value, i));
    return Utf16ToUtf8(name);
  }
  return "";
}

}  // namespace

// Every failure (short boot sector, record size of 0 or above the bound, offset overflow, short
// read, failed record check) yields "", the same as a volume without a label.
std::string NtfsFileSystem::Label(const SourceView& device, std::uint64_t volumeOffset, ByteSpan boot) const {
  const std::optional<VOLUMEGEOMETRY> geometry = GeometryOf(boot);
  if (!geometry) return "";
  const std::size_t recordBytes = FileRecordBytes(*geometry);
  if (recordBytes == 0 || recordBytes > kMaxRecordBytes) return "";
  const std::optional<std::uint64_t> mft = MftOffset(volumeOffset, *geometry);
  std::uint64_t offset = 0;
  // With 1024-byte records the $Volume record starts 3072 bytes after the table.
  if (!mft || __builtin_add_overflow(*mft, kVolumeRecord * recordBytes, &offset)) return "";
  std::vector<std::uint8_t> record = ReadBytesWithin(device, offset, recordBytes);
  if (record.size() != recordBytes || CheckFileRecord(record) == 0) return "";
  return VolumeNameOf(record);
}

// Only the first four bytes at the table's offset are checked: true when they are "FILE", the
// signature that opens a file record.
bool NtfsFileSystem::StructureFollows(const SourceView& device, std::uint64_t volumeOffset, ByteSpan boot) const {
  const std::optional<VOLUMEGEOMETRY> geometry = GeometryOf(boot);
  const std::optional<std::uint64_t> mft = geometry ? MftOffset(volumeOffset, *geometry) : std::nullopt;
  if (!mft) return false;
  const std::vector<std::uint8_t> b = ReadBytesWithin(device, *mft, 4);
  return b.size() == 4 && b[0] == 'F' && b[1] == 'I' && b[2] == 'L' && b[3] == 'E';
}
