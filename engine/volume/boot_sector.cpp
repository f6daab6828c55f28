#include "engine/volume/boot_sector.h"

#include <algorithm>

#include "engine/volume/boot_sector_layout.h"
#include "engine/volume/byte_reader.h"
#include "engine/volume/fat_bpb.h"

namespace {

// Bytes 3 to 6 of FAT12/16's type text ("12  ", "16  "): never all zeros.
constexpr std::size_t kFat16TypeTail = offsetof(FAT16BOOTSECTOR, fileSystemType) + 3;
constexpr std::size_t kFat32RootCluster = offsetof(FAT32BOOTSECTOR, rootCluster);
constexpr std::size_t kFat32FsInfoSector = offsetof(FAT32BOOTSECTOR, fsInfoSector);
constexpr std::size_t kFat32BackupBootSector = offsetof(FAT32BOOTSECTOR, backupBootSector);
constexpr std::size_t kNtfsDriveNumber = offsetof(NTFSBOOTSECTOR, driveNumber);
constexpr std::size_t kNtfsTotalSectors = offsetof(NTFSBOOTSECTOR, totalSectors);
constexpr std::size_t kNtfsMftCluster = offsetof(NTFSBOOTSECTOR, mftCluster);
constexpr std::size_t kNtfsMftMirrorCluster = offsetof(NTFSBOOTSECTOR, mftMirrorCluster);
constexpr std::size_t kNtfsFileRecordSize = offsetof(NTFSBOOTSECTOR, clustersPerFileRecord);
constexpr std::size_t kNtfsIndexRecordSize = offsetof(NTFSBOOTSECTOR, clustersPerIndexRecord);

// Byte 0 and 1 non-zero and 0x90 at byte 2: a two-byte short jump and a NOP.
bool HasShortJump(BootSector s) { return s[0] != 0 && s[1] != 0 && s[2] == 0x90; }

// A cluster-size byte: non-zero and either 1 or even (which also admits the
// negative power-of-two encodings of NTFS record sizes, such as 0xF6).
bool IsAllowedClusterValue(std::uint8_t v) { return v != 0 && (v == 1 || v % 2 == 0); }

bool IsSectorSizeMultiple(BootSector s) { return Le16(s, BPB_AT_BYTES_PER_SECTOR) % 512 == 0; }

bool IsPlausible64(std::uint64_t v) { return v != 0 && v != ~0ULL; }

// A record size byte: negative v means 2^-v bytes, positive v means v clusters.
// The result counts 512-byte blocks, whatever the sector size: the blocks an
// update sequence guards, so a record's size reads the same on every volume.
// A size that does not fit the byte gives 0, which every reader refuses,
// rather than a wrapped size that would make every record look damaged.
std::uint8_t SectorsPerRecord(std::uint8_t raw, std::uint8_t sectorsPerCluster, std::uint16_t bytesPerSector) {
  auto v = static_cast<std::int8_t>(raw);
  std::uint64_t blocks = 0;
  if (v < 0) {
    int shift = -v;
    blocks = (shift < 64 ? (1ULL << shift) : 0) / 512;
  } else {
    blocks = std::uint64_t(v) * sectorsPerCluster * bytesPerSector / 512;
  }
  return blocks <= 0xFF ? static_cast<std::uint8_t>(blocks) : 0;
}

// The FAT12/16 layout: a fixed root directory and two FATs, the size in
// either total-sectors field. Returns the width of its FAT entries (12 or
// 16), or 0 when the sector is not of that layout.
int SmallFatEntryBits(BootSector s) {
  if (!HasShortJump(s) || Le32(s, kFat16TypeTail) == 0 || s[BPB_AT_FAT_COUNT] != 2 ||
      !IsAllowedClusterValue(s[BPB_AT_SECTORS_PER_CLUSTER])) {
    return 0;
  }
  const std::optional<FATBPB> bpb = ReadFatBpb(s);
  return bpb && bpb->entryBits != 32 ? bpb->entryBits : 0;
}

// NTFS keeps the FAT fields of the parameter block at 0: without that test a
// small FAT volume (its 32-bit total 0, drive number 0x80 at 0x24) would pass.
bool HasNoFatFields(BootSector s) {
  return Le16(s, BPB_AT_RESERVED_SECTORS) == 0 && s[BPB_AT_FAT_COUNT] == 0 && Le16(s, BPB_AT_ROOT_ENTRIES) == 0 &&
         Le16(s, BPB_AT_TOTAL_SECTORS16) == 0 && Le16(s, BPB_AT_SECTORS_PER_FAT16) == 0;
}

// Which FAT volume this is, apart from its layout: the volume ID (after the
// extended boot signature) in the low half, and a hash of the boot sector's
// label in the high half, both only where the extended boot signature says
// the fields are there (0x28: the ID alone). Formatting again with the same
// layout gives a new ID; 0 when the volume keeps neither.
std::uint64_t FatVolumeIdentity(BootSector s, std::size_t signatureAt) {
  constexpr std::size_t kLabelBytes = 11;
  const std::uint8_t signature = s[signatureAt];
  if (signature != 0x28 && signature != 0x29) return 0;
  std::uint64_t identity = Le32(s, signatureAt + 1);
  if (signature == 0x29) {
    std::uint32_t hash = 0x811C9DC5u;  // FNV-1a
    for (std::size_t i = 0; i < kLabelBytes; ++i) hash = (hash ^ s[signatureAt + 5 + i]) * 0x01000193u;
    identity |= std::uint64_t{hash} << 32;
  }
  return identity;
}

}  // namespace

int IsFat12BootSector(BootSector s) { return SmallFatEntryBits(s) == 12; }

int IsFat16BootSector(BootSector s) { return SmallFatEntryBits(s) == 16; }

int IsFat32BootSector(BootSector s) {
  return HasShortJump(s) && IsSectorSizeMultiple(s) && s[BPB_AT_FAT_COUNT] == 2 &&
         IsAllowedClusterValue(s[BPB_AT_SECTORS_PER_CLUSTER]) &&
         Le32(s, kFat32RootCluster) == 2 && Le16(s, kFat32BackupBootSector) == 6 &&
         Le16(s, kFat32FsInfoSector) == 1;
}

int IsNtfsBootSector(BootSector s) {
  return HasShortJump(s) && Le32(s, BPB_AT_TOTAL_SECTORS32) == 0 && s[kNtfsDriveNumber] == 0x80 &&
         s[kNtfsDriveNumber + 1] == 0 && IsSectorSizeMultiple(s) && HasNoFatFields(s) &&
         IsAllowedClusterValue(s[BPB_AT_SECTORS_PER_CLUSTER]) && IsAllowedClusterValue(s[kNtfsFileRecordSize]) &&
         IsAllowedClusterValue(s[kNtfsIndexRecordSize]) &&
         IsPlausible64(Le64(s, kNtfsMftCluster)) && IsPlausible64(Le64(s, kNtfsMftMirrorCluster)) &&
         IsPlausible64(Le64(s, kNtfsTotalSectors));
}

VOLUMEGEOMETRY SmallFatGeometry(BootSector s, std::uint64_t startSector) {
  const FATBPB bpb = ReadFatBpb(s).value_or(FATBPB{});
  VOLUMEGEOMETRY v;
  v.volumeStartSector = startSector;
  v.bytesPerSector = bpb.bytesPerSector;
  v.sectorsPerCluster = bpb.sectorsPerCluster;
  v.sectorsPerFat = bpb.sectorsPerFat;
  v.fatEntryCount = bpb.fatEntryCount;
  v.rootEntries = bpb.rootEntries;
  v.fatKind = 1;
  v.fileSystemKind = bpb.entryBits == 12 ? FS_FAT12 : FS_FAT16;
  v.totalSectors = bpb.totalSectors;
  v.fat1Sector = v.volumeStartSector + bpb.reservedSectors;
  v.fat2Sector = v.fat1Sector + v.sectorsPerFat;
  v.dataSector = v.fat2Sector + v.sectorsPerFat;
  v.volumeSerialNumber = FatVolumeIdentity(s, offsetof(FAT16BOOTSECTOR, bootSignature));
  return v;
}

VOLUMEGEOMETRY Fat32Geometry(BootSector s, std::uint64_t startSector) {
  VOLUMEGEOMETRY v;
  v.volumeStartSector = startSector;
  v.bytesPerSector = Le16(s, BPB_AT_BYTES_PER_SECTOR);
  v.sectorsPerCluster = s[BPB_AT_SECTORS_PER_CLUSTER];
  v.sectorsPerFat = Le32(s, BPB_AT_SECTORS_PER_FAT32);
  // Four-byte entries in sectors of the volume's own size.
  v.fatEntryCount = static_cast<std::uint32_t>(std::min<std::uint64_t>(
      std::uint64_t{v.sectorsPerFat} * v.bytesPerSector / 4, 0xFFFFFFFFu));
  v.fatKind = 2;
  v.fileSystemKind = FS_FAT32;
  // mkfs.fat puts the size of a small FAT32 volume (under 65536 sectors) in
  // the 16-bit field, as FAT12 and FAT16 do; the 32-bit one is then 0.
  const std::uint16_t small = Le16(s, BPB_AT_TOTAL_SECTORS16);
  v.totalSectors = small != 0 ? small : Le32(s, BPB_AT_TOTAL_SECTORS32);
  v.fat1Sector = v.volumeStartSector + Le16(s, BPB_AT_RESERVED_SECTORS);
  v.fat2Sector = v.fat1Sector + v.sectorsPerFat;
  v.dataSector = v.fat2Sector + v.sectorsPerFat;
  v.volumeSerialNumber = FatVolumeIdentity(s, offsetof(FAT32BOOTSECTOR, bootSignature));
  return v;
}

VOLUMEGEOMETRY NtfsGeometry(BootSector s, std::uint64_t startSector) {
  VOLUMEGEOMETRY v;
  v.volumeStartSector = startSector;
  v.bytesPerSector = Le16(s, BPB_AT_BYTES_PER_SECTOR);
  v.sectorsPerCluster = s[BPB_AT_SECTORS_PER_CLUSTER];
  v.fileSystemKind = FS_NTFS;
  v.totalSectors = Le64(s, kNtfsTotalSectors);
  v.mftCluster = Le64(s, kNtfsMftCluster);
  v.mftMirrorCluster = Le64(s, kNtfsMftMirrorCluster);
  v.volumeSerialNumber = Le64(s, offsetof(NTFSBOOTSECTOR, volumeSerialNumber));
  v.sectorsPerIndexRecord = SectorsPerRecord(s[kNtfsIndexRecordSize], v.sectorsPerCluster, v.bytesPerSector);
  v.sectorsPerFileRecord = SectorsPerRecord(s[kNtfsFileRecordSize], v.sectorsPerCluster, v.bytesPerSector);
  return v;
}

bool HasUsableSectorSize(BootSector s) { return Le16(s, BPB_AT_BYTES_PER_SECTOR) != 0; }
