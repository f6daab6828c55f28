/*
 * Writes MBR, EBR and GPT structures straight into the builder's byte vector. MbrEntry and Ebr
 * both go through WriteEntry, which fills one 16-byte slot and sets the 0x55 0xAA signature of its
 * sector. Gpt lays down the protective MBR and the entry array. WriteGptCopy then writes the array
 * and a header at each end of the disk, each header naming the other, with both CRCs computed
 * last.
 */
#include "tests/engine/disk/disk_builder.h"

#include <algorithm>
#include <span>

#include "engine/disk/gpt_header.h"
#include "engine/volume/byte_reader.h"

const std::uint8_t kBasicDataGuid[16] = {0xA2, 0xA0, 0xD0, 0xEB, 0xE5, 0xB9, 0x33, 0x44,
                                         0x87, 0xC0, 0x68, 0xB6, 0xB7, 0x26, 0x99, 0xC7};

namespace {

void WriteEntry(std::span<std::uint8_t> sector, int slot, std::uint8_t type, std::uint32_t first, std::uint32_t count) {
  // Slots start at 0x1BE, 16 bytes each; the status and CHS bytes are left as they are.
  std::size_t at = 0x1BE + 16 * static_cast<std::size_t>(slot);
  sector[at + 4] = type;
  WriteLe<std::uint32_t>(sector, at + 8, first);
  WriteLe<std::uint32_t>(sector, at + 12, count);
  sector[510] = 0x55;
  sector[511] = 0xAA;
}

}  // namespace

void DiskBuilder::MbrEntry(int slot, std::uint8_t type, std::uint32_t first, std::uint32_t count) {
  WriteEntry(std::span(bytes_).first(512), slot, type, first, count);
}

void DiskBuilder::Ebr(std::uint64_t ebr, std::uint32_t relStart, std::uint32_t count, std::uint32_t nextRel) {
  std::span<std::uint8_t> sector = std::span(bytes_).subspan(SectorOffset(ebr), 512);
  WriteEntry(sector, 0, 0x06, relStart, count);
  if (nextRel != 0) WriteEntry(sector, 1, 0x05, nextRel, 1);
}

void DiskBuilder::Gpt(const std::vector<GPTPART>& parts, std::uint32_t entryCount) {
  std::uint64_t last = BackupHeaderSector();
  // The protective entry covers sectors 1 to the last, its count capped at the 32-bit maximum.
  MbrEntry(0, 0xEE, 1, static_cast<std::uint32_t>(std::min<std::uint64_t>(last, 0xFFFFFFFF)));
  std::vector<std::uint8_t> entries(std::size_t{entryCount} * 128);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    std::span<std::uint8_t> e = std::span(entries).subspan(i * 128, 128);
    std::copy_n(kBasicDataGuid, 16, e.begin());
    e[16] = static_cast<std::uint8_t>(i + 1);  // a unique GUID of sorts
    WriteLe<std::uint64_t>(e, 0x20, parts[i].first);
    WriteLe<std::uint64_t>(e, 0x28, parts[i].last);
    // Names are UTF-16LE: only each character's low byte is set, up to the 36 characters the field
    // holds.
    for (std::size_t c = 0; c < parts[i].name.size() && c < 36; ++c) e[0x38 + 2 * c] = static_cast<std::uint8_t>(parts[i].name[c]);
  }
  // Rounded up: 128 entries of 128 bytes take 32 sectors of 512, and 32 entries take one sector of
  // 4096. The backup array therefore ends just before the backup header.
  std::uint64_t entrySectors = (entries.size() + sectorSize_ - 1) / sectorSize_;
  WriteGptCopy(1, last, 2, entries, entryCount);
  WriteGptCopy(last, 1, last - entrySectors, entries, entryCount);
}

void DiskBuilder::WriteGptCopy(std::uint64_t headerLba, std::uint64_t alternateLba, std::uint64_t entriesLba,
                               const std::vector<std::uint8_t>& entries, std::uint32_t entryCount) {
  std::copy(entries.begin(), entries.end(), bytes_.begin() + SectorOffset(entriesLba));
  std::span<std::uint8_t> h = std::span(bytes_).subspan(SectorOffset(headerLba), 92);
  WriteLe<std::uint64_t>(h, 0x00, 0x5452415020494645ULL);
  WriteLe<std::uint32_t>(h, 0x08, 0x00010000);
  WriteLe<std::uint32_t>(h, 0x0C, 92);
  WriteLe<std::uint64_t>(h, 0x18, headerLba);
  WriteLe<std::uint64_t>(h, 0x20, alternateLba);
  WriteLe<std::uint64_t>(h, 0x28, 34);
  WriteLe<std::uint64_t>(h, 0x30, BackupHeaderSector() - 33);
  WriteLe<std::uint64_t>(h, 0x48, entriesLba);
  WriteLe<std::uint32_t>(h, 0x50, entryCount);
  WriteLe<std::uint32_t>(h, 0x54, 128);
  WriteLe<std::uint32_t>(h, 0x58, GptCrc32(entries));
  // The header CRC covers its 92 bytes with the CRC field zeroed. So the field is cleared first,
  // and every other field, the entries' CRC included, must be set before it.
  WriteLe<std::uint32_t>(h, 0x10, 0);
  WriteLe<std::uint32_t>(h, 0x10, GptCrc32(h));
}
