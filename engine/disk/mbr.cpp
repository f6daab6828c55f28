/*
 * Parses the four 16-byte entries of an MBR-layout sector. It also gives the helpers that classify
 * and show type bytes.
 */
#include "engine/disk/mbr.h"

#include <cstddef>
#include <cstdio>

#include "engine/disk/mbr_layout.h"

std::optional<MBRSLOTS> ReadMbrSlots(ByteSpan sector) {
  if (Le16(sector, offsetof(MBRSECTOR, bootSignature)) != MBR_BOOT_SIGNATURE) return std::nullopt;
  MBRSLOTS slots;
  for (std::size_t i = 0; i < MBR_ENTRY_COUNT; ++i) {
    std::size_t at = offsetof(MBRSECTOR, entries) + i * sizeof(MBRENTRY);
    MBRSLOT& slot = slots[i];
    slot.status = Le8(sector, at + offsetof(MBRENTRY, status));
    // A status byte other than 0x00 or 0x80 means the sector holds code rather than a table, so
    // the whole sector is declined.
    if (slot.status != 0x00 && slot.status != 0x80) return std::nullopt;
    slot.type = Le8(sector, at + offsetof(MBRENTRY, type));
    slot.firstSector = Le32(sector, at + offsetof(MBRENTRY, firstSector));
    slot.sectorCount = Le32(sector, at + offsetof(MBRENTRY, sectorCount));
  }
  return slots;
}

// The partition table's extended types are 0x05, 0x0F and 0x85.
bool IsExtendedType(std::uint8_t type) { return type == 0x05 || type == 0x0F || type == 0x85; }

std::string MbrTypeText(std::uint8_t type) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02x", type);
  return text;
}
