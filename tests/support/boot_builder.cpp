/*
 * Builds boot sectors for the tests. Each starts from a shared sector with a jump in bytes 0 to 2
 * and the 55 AA mark at 510, then has its fields filled little-endian through Put. The FAT12
 * sector is the FAT16 one with some fields changed, and the FAT32 and NTFS sectors change the
 * jump's second byte.
 */
#include "tests/support/boot_builder.h"

namespace {

SectorBytes WithJump() {
  SectorBytes s{};
  s[0] = 0xEB;
  s[1] = 0x3C;
  s[2] = 0x90;
  s[510] = 0x55;
  s[511] = 0xAA;
  return s;
}

}  // namespace

SectorBytes Fat16BootSector() {
  SectorBytes s = WithJump();
  Put<std::uint16_t>(s, 0x0B, 512);
  s[0x0D] = 4;
  Put<std::uint16_t>(s, 0x0E, 1);
  s[0x10] = 2;
  Put<std::uint16_t>(s, 0x11, 512);
  Put<std::uint16_t>(s, 0x13, 0);
  Put<std::uint16_t>(s, 0x16, 256);
  Put<std::uint32_t>(s, 0x20, 131072);
  const char label[] = "FAT16   ";
  for (std::size_t i = 0; i < 8; ++i) s[0x36 + i] = static_cast<std::uint8_t>(label[i]);
  return s;
}

SectorBytes Fat12BootSector() {
  // Starts from the FAT16 sector, so every field not overwritten here, including the label apart
  // from its fifth character, keeps the FAT16 value.
  SectorBytes s = Fat16BootSector();
  s[0x0D] = 1;
  Put<std::uint16_t>(s, 0x11, 224);
  Put<std::uint16_t>(s, 0x13, 2880);
  s[0x15] = 0xF0;
  Put<std::uint16_t>(s, 0x16, 9);
  Put<std::uint32_t>(s, 0x20, 0);
  s[0x3A] = '2';  // "FAT12   "
  return s;
}

SectorBytes Fat32BootSector() {
  SectorBytes s = WithJump();
  // Only the second jump byte changes; bytes 0 and 2 and the end mark come from WithJump.
  s[1] = 0x58;
  Put<std::uint16_t>(s, 0x0B, 512);
  s[0x0D] = 8;
  Put<std::uint16_t>(s, 0x0E, 32);
  s[0x10] = 2;
  Put<std::uint32_t>(s, 0x20, 1048576);
  Put<std::uint32_t>(s, 0x24, 1024);
  Put<std::uint32_t>(s, 0x2C, 2);
  Put<std::uint16_t>(s, 0x30, 1);
  Put<std::uint16_t>(s, 0x32, 6);
  return s;
}

SectorBytes NtfsBootSector() {
  SectorBytes s = WithJump();
  // Like the FAT32 sector, this keeps WithJump's first and third bytes and mark and changes only
  // byte 1.
  s[1] = 0x52;
  Put<std::uint16_t>(s, 0x0B, 512);
  s[0x0D] = 8;
  s[0x24] = 0x80;
  Put<std::uint64_t>(s, 0x28, 204799);
  Put<std::uint64_t>(s, 0x30, 4);
  Put<std::uint64_t>(s, 0x38, 2);
  s[0x40] = 0xF6;
  s[0x44] = 0x01;
  Put<std::uint64_t>(s, 0x48, 0x1122334455667788ULL);
  return s;
}
