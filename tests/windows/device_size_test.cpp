/*
 * Tests that SizeFromFirstSectors reads a device's size from its first 8192 bytes. FAT16, FAT32,
 * NTFS and exFAT boot sectors give sector count times sector size. An MBR gives the end of its
 * furthest partition, and a GPT the sector after its backup header. The helpers build zeroed
 * sectors with a jump byte and the 0x55 0xAA signature, then write little-endian fields at fixed
 * offsets.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/windows/device_size.h"

namespace {

// Writes value low byte first: width 2 and 512 store 0x00 then 0x02.
void Put(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint64_t value, int width) {
  for (int i = 0; i < width; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::vector<std::uint8_t> Sector(const char* oemName) {
  std::vector<std::uint8_t> bytes(8192);
  bytes[0] = 0xEB;
  // The 8-character name is copied without its terminator into offset 3.
  if (oemName != nullptr) std::memcpy(bytes.data() + 3, oemName, 8);
  bytes[510] = 0x55;
  bytes[511] = 0xAA;
  return bytes;
}

std::optional<platform::SizeFromSectors> Size(const std::vector<std::uint8_t>& bytes) {
  return platform::SizeFromFirstSectors(bytes.data(), bytes.size());
}

TEST(DeviceSize, VolumesTellTheirSizeInTheirBootSector) {
  auto fat16 = Sector("MSDOS5.0");
  Put(fat16, 11, 512, 2), fat16[13] = 4, Put(fat16, 19, 40000, 2);
  auto fat32 = Sector("MSWIN4.1");
  Put(fat32, 11, 4096, 2), fat32[13] = 1, Put(fat32, 32, 300000, 4);
  auto ntfs = Sector("NTFS    ");
  Put(ntfs, 11, 512, 2), Put(ntfs, 40, 2047, 8);  // the backup boot sector follows the counted ones
  auto exfat = Sector("EXFAT   ");
  // exFAT keeps the sector size as a shift, so 12 means 4096 bytes per sector.
  exfat[108] = 12, Put(exfat, 72, 5000, 8);
  ASSERT_TRUE(Size(fat16) && Size(fat32) && Size(ntfs) && Size(exfat));
  EXPECT_EQ(Size(fat16)->bytes, 40000u * 512);
  EXPECT_EQ(Size(fat32)->bytes, 300000ull * 4096);
  EXPECT_EQ(Size(fat32)->sectorSize, 4096u);
  EXPECT_EQ(Size(ntfs)->bytes, 2048u * 512);
  EXPECT_EQ(Size(exfat)->bytes, 5000ull * 4096);
}

TEST(DeviceSize, DisksEndWhereTheirTableSays) {
  auto mbr = Sector(nullptr);
  mbr[0] = 0xFA;  // boot code, not a jump: no volume starts here
  // Each 16-byte entry holds its type at +4, first sector at +8 and sector count at +12; the
  // second entry starts at 462.
  Put(mbr, 446 + 4, 0x0C, 1), Put(mbr, 446 + 8, 2048, 4), Put(mbr, 446 + 12, 10000, 4);
  Put(mbr, 462 + 4, 0x07, 1), Put(mbr, 462 + 8, 12048, 4), Put(mbr, 462 + 12, 500, 4);
  ASSERT_TRUE(Size(mbr));
  // The second partition ends at 12048 + 500 = 12548 sectors.
  EXPECT_EQ(Size(mbr)->bytes, 12548u * 512);

  auto gpt = mbr;
  std::memcpy(gpt.data() + 512, "EFI PART", 8);
  Put(gpt, 512 + 32, 65535, 8);  // the backup header's sector is the disk's last
  ASSERT_TRUE(Size(gpt));
  EXPECT_EQ(Size(gpt)->bytes, 65536u * 512);
}

TEST(DeviceSize, BytesThatNameNoSizeGiveNone) {
  std::vector<std::uint8_t> zeros(8192);
  EXPECT_FALSE(Size(zeros));
  auto noSignature = Sector("MSDOS5.0");
  noSignature[510] = 0;
  EXPECT_FALSE(Size(noSignature));
  auto badSectorSize = Sector("MSDOS5.0");
  // 1000 bytes per sector is refused.
  Put(badSectorSize, 11, 1000, 2), badSectorSize[13] = 1, Put(badSectorSize, 19, 100, 2);
  EXPECT_FALSE(Size(badSectorSize));
  auto garbageTable = Sector(nullptr);
  garbageTable[0] = 0;
  Put(garbageTable, 446, 0x33, 1), Put(garbageTable, 446 + 4, 0x07, 1);  // status byte neither 0 nor 0x80
  EXPECT_FALSE(Size(garbageTable));
  auto ntfsOverflow = Sector("NTFS    ");
  // A count of all ones cannot become a byte size without overflowing.
  Put(ntfsOverflow, 11, 512, 2), Put(ntfsOverflow, 40, ~0ull, 8);
  EXPECT_FALSE(Size(ntfsOverflow));
  // 100 bytes are fewer than one sector.
  EXPECT_FALSE(platform::SizeFromFirstSectors(zeros.data(), 100));
}

}  // namespace
