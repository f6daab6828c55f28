/*
 * Builds a 64 MiB MBR disk image with four volumes. sfdisk writes the table from a script;
 * mkfs.vfat formats each FAT partition in place at its sector offset; the NTFS volume is formatted
 * in a separate file and copied in. Both the copy and ZeroSectors open the image for reading and
 * writing, so the rest of its bytes are kept.
 */
#include "tests/support/partitioned_disk.h"

#include <fstream>

#include "tests/support/tools.h"

namespace {

// 131072 sectors of 512 bytes is 64 MiB.
constexpr std::uint64_t kDiskSectors = 131072;

void CopyInto(const std::filesystem::path& disk, const std::filesystem::path& volume, std::uint64_t sector) {
  std::vector<std::uint8_t> bytes = ReadWholeFile(volume);
  // Opening with in as well as out keeps the existing bytes instead of truncating the file.
  std::fstream out(disk, std::ios::binary | std::ios::in | std::ios::out);
  out.seekp(static_cast<std::streamoff>(sector * 512));
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void MakeFat(const std::filesystem::path& disk, const DISKVOLUME& v, const std::string& bits) {
  // mkfs.vfat's block count is in 1 KiB blocks, so the 40960-sector FAT32 partition is given
  // 20480.
  MustRun({"mkfs.vfat", "-F", bits, "-n", v.label, "--offset", std::to_string(v.startSector), disk.string(),
           std::to_string(v.sectorCount / 2)});
}

}  // namespace

std::vector<DISKVOLUME> MakeMbrDiskWithVolumes(const std::filesystem::path& disk, const std::filesystem::path& scratch) {
  std::vector<DISKVOLUME> volumes = {
      {2048, 40960, "FAT32", "FATTHIRTY2"},
      {43008, 16384, "NTFS", "NTFSVOL"},
      {61440, 4096, "FAT12", "TWELVE"},
      {67584, 32768, "FAT16", "SIXTEEN"},
  };
  MakeSparseFile(disk, kDiskSectors * 512);
  std::filesystem::path script = scratch / "table.sfdisk";
  // The extended partition (type 5) runs from 59392 for 71680 sectors to the disk's end at 131072;
  // each logical partition is placed 2048 sectors after the previous boundary, at 61440 and at
  // 67584.
  std::ofstream(script) << "label: dos\n"
                           "start=2048, size=40960, type=c\n"
                           "start=43008, size=16384, type=7\n"
                           "start=59392, size=71680, type=5\n"
                           "start=61440, size=4096, type=1\n"
                           "start=67584, size=32768, type=6\n";
  // The shell supplies the input redirection; kernel rereads are turned off because the target is
  // a plain file.
  MustRun({"sh", "-c", "sfdisk --no-reread --no-tell-kernel '" + disk.string() + "' < '" + script.string() + "'"});
  MakeFat(disk, volumes[0], "32");
  MakeFat(disk, volumes[2], "12");
  MakeFat(disk, volumes[3], "16");
  std::filesystem::path ntfs = scratch / "ntfs.part";
  MakeSparseFile(ntfs, volumes[1].sectorCount * 512);
  // -p puts the partition's start sector, 43008, into the NTFS boot sector.
  MustRun({"mkntfs", "-F", "-Q", "-q", "-L", volumes[1].label, "-p", std::to_string(volumes[1].startSector), ntfs.string()});
  CopyInto(disk, ntfs, volumes[1].startSector);
  return volumes;
}

void ZeroSectors(const std::filesystem::path& file, std::uint64_t sector, std::uint64_t count) {
  std::fstream out(file, std::ios::binary | std::ios::in | std::ios::out);
  out.seekp(static_cast<std::streamoff>(sector * 512));
  // All count * 512 zero bytes are held in memory at once.
  std::vector<char> zeros(count * 512, 0);
  out.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
}
