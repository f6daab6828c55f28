#pragma once
// The volume record: geometry and file-system kind of the open source. It is
// stored byte for byte in scan-information files, so its layout is a file format.
#include <bit>
#include <cstddef>
#include <cstdint>

static_assert(std::endian::native == std::endian::little,
              "VOLUMEINFO is read and written as little-endian bytes in memory");

enum SourceKind : int {
  SOURCE_LOGICAL_DRIVE = 0,
  SOURCE_IMAGE_FILE = 1,
  SOURCE_PHYSICAL_DRIVE = 2,
};

enum FileSystemKind : std::uint8_t {
  FS_NONE = 0,
  FS_FAT16 = 1,
  FS_FAT32 = 2,
  FS_NTFS = 3,
  FS_FAT12 = 4,
  FS_EXFAT = 5,
};

// The fixed root directory's size that a record of 0 entries stands for.
inline constexpr std::uint16_t FAT_DEFAULT_ROOT_ENTRIES = 512;

// An exFAT volume keeps its layout in the FAT fields: fat1Sector and
// fat2Sector (0 with one FAT) are its FATs, dataSector its cluster heap,
// fatEntryCount its clusters plus the two reserved entries, sectorsPerFat the
// low 16 bits of one FAT's length, volumeSerialNumber its 32-bit serial; the
// cluster size and root directory have their own exFAT fields below.
#pragma pack(push, 1)
struct VOLUMEINFO {
  std::uint64_t alternateBootSector;  // @0  second place to look for the boot sector; 0 = none
  std::uint64_t volumeStartSector;    // @8  sector of the boot sector within the device
  std::uint64_t totalSectors;         // @16 sectors of the volume (of the disk for a physical drive)
  std::uint64_t volumeSerialNumber;   // @24 NTFS and exFAT: the serial; FAT: the volume ID and a label hash (0 in older files)
  union {
    std::uint64_t fat1Sector;         // @32 FAT: absolute sector of the first FAT
    std::uint64_t mftCluster;         // @32 NTFS: cluster of the master file table
  };
  union {
    std::uint64_t fat2Sector;         // @40 FAT: absolute sector of the second FAT
    std::uint64_t mftMirrorCluster;   // @40 NTFS: cluster of the table's mirror
  };
  union {
    std::uint64_t dataSector;         // @48 FAT: first sector after the two FATs
    struct {
      std::uint32_t dataSectorLow;    // @48 NTFS: stays 0
      std::uint8_t sectorsPerFileRecord;   // @52 NTFS: 512-byte blocks per MFT record, whatever the sector size
      std::uint8_t sectorsPerIndexRecord;  // @53 NTFS: 512-byte blocks per index record
      std::uint16_t dataSectorTop;    // @54 NTFS: stays 0
    };
  };
  std::uint32_t fatEntryCount;        // @56 FAT: number of FAT entries, bound for a cluster number
  std::uint16_t sectorsPerFat;        // @60 FAT: sectors per FAT (FAT32: low 16 bits)
  union {
    std::uint8_t fatKind;             // @62 1 FAT12/FAT16, 2 FAT32, 0 otherwise; also the FAT root's id
    std::uint8_t clusterShift;        // @62 exFAT: sectors per cluster as a power of two
  };
  union {
    std::uint32_t reserved;           // @63 0 on every kind but FAT12/FAT16 and exFAT
    std::uint16_t rootEntries;        // @63 FAT12/FAT16: entries of the fixed root directory; 0 = 512
    std::uint32_t rootCluster;        // @63 exFAT: first cluster of the root directory
  };
  std::uint16_t bytesPerSector;       // @67
  std::uint8_t sectorsPerCluster;     // @69 exFAT: 0 when a cluster holds more than 255 sectors
  std::uint8_t fileSystemKind;        // @70 a FileSystemKind
};
#pragma pack(pop)

static_assert(sizeof(VOLUMEINFO) == 71);
static_assert(offsetof(VOLUMEINFO, alternateBootSector) == 0);
static_assert(offsetof(VOLUMEINFO, volumeStartSector) == 8);
static_assert(offsetof(VOLUMEINFO, totalSectors) == 16);
static_assert(offsetof(VOLUMEINFO, volumeSerialNumber) == 24);
static_assert(offsetof(VOLUMEINFO, fat1Sector) == 32);
static_assert(offsetof(VOLUMEINFO, mftCluster) == 32);
static_assert(offsetof(VOLUMEINFO, fat2Sector) == 40);
static_assert(offsetof(VOLUMEINFO, mftMirrorCluster) == 40);
static_assert(offsetof(VOLUMEINFO, dataSector) == 48);
static_assert(offsetof(VOLUMEINFO, sectorsPerFileRecord) == 52);
static_assert(offsetof(VOLUMEINFO, sectorsPerIndexRecord) == 53);
static_assert(offsetof(VOLUMEINFO, fatEntryCount) == 56);
static_assert(offsetof(VOLUMEINFO, sectorsPerFat) == 60);
static_assert(offsetof(VOLUMEINFO, fatKind) == 62);
static_assert(offsetof(VOLUMEINFO, clusterShift) == 62);
static_assert(offsetof(VOLUMEINFO, reserved) == 63);
static_assert(offsetof(VOLUMEINFO, rootEntries) == 63);
static_assert(offsetof(VOLUMEINFO, rootCluster) == 63);
static_assert(offsetof(VOLUMEINFO, bytesPerSector) == 67);
static_assert(offsetof(VOLUMEINFO, sectorsPerCluster) == 69);
static_assert(offsetof(VOLUMEINFO, fileSystemKind) == 70);

