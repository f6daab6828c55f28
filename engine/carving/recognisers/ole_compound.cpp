// OLE compound documents (doc, xls, ppt, msg, msi, vsd, pub). The document's
// own sector size comes from its header (512 or 4096 bytes, whatever the
// source's). The allocation table, found through the header's list of its
// sectors (and the chain of further list sectors), marks every sector any
// stream, the directory or the tables themselves use; the file ends at the
// last sector so marked. The extension comes from the streams the directory
// names, or the root storage's class.
#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/carving/recognisers/carved_content.h"
#include "engine/carving/recognisers/formats.h"
#include "engine/carving/recognisers/ole_directory.h"

namespace {

constexpr std::uint32_t kFreeSector = 0xFFFFFFFF;
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kHighestSectorNumber = 0xFFFFFFFA;
constexpr std::size_t kHeaderListEntries = 109;
constexpr std::uint64_t kHeaderListOffset = 0x4C;
constexpr std::uint32_t kMostTableSectors = 1 << 20;
constexpr std::size_t kDirectorySectorsNamed = 64;

struct OLEHEADER {
  std::uint32_t sectorSize = 0;
  std::uint32_t tableSectors = 0;
  std::uint32_t firstDirectorySector = 0;
  std::uint32_t firstListSector = 0;
  std::uint32_t listSectors = 0;
};

std::optional<OLEHEADER> ReadHeader(CarvedContent& content) {
  ByteSpan bytes = content.Bytes(0, 0x4C);
  if (bytes.empty()) return std::nullopt;
  std::uint16_t major = Le16(bytes, 0x1A);
  std::uint16_t shift = Le16(bytes, 0x1E);
  if (Le16(bytes, 0x1C) != 0xFFFE || Le16(bytes, 0x20) != 6) return std::nullopt;
  if (!((major == 3 && shift == 9) || (major == 4 && shift == 12))) return std::nullopt;
  OLEHEADER header;
  header.sectorSize = 1U << shift;
  header.tableSectors = Le32(bytes, 0x2C);
  header.firstDirectorySector = Le32(bytes, 0x30);
  header.firstListSector = Le32(bytes, 0x44);
  header.listSectors = Le32(bytes, 0x48);
  if (header.tableSectors == 0 || header.tableSectors > kMostTableSectors) return std::nullopt;
  return header;
}

std::uint64_t SectorOffset(const OLEHEADER& header, std::uint64_t sector) {
  return (sector + 1) * header.sectorSize;
}

// The sector numbers of the allocation table, from the header and the list sectors.
std::vector<std::uint32_t> TableSectors(CarvedContent& content, const OLEHEADER& header) {
  std::vector<std::uint32_t> sectors;
  for (std::size_t i = 0; i < kHeaderListEntries && sectors.size() < header.tableSectors; ++i) {
    sectors.push_back(content.Le32(kHeaderListOffset + 4 * i).value_or(kFreeSector));
  }
  std::uint32_t list = header.firstListSector;
  std::size_t perList = header.sectorSize / 4 - 1;
  for (std::uint32_t n = 0; n < header.listSectors && sectors.size() < header.tableSectors && content.Running(); ++n) {
    if (list > kHighestSectorNumber) break;
    std::uint64_t at = SectorOffset(header, list);
    for (std::size_t i = 0; i < perList && sectors.size() < header.tableSectors; ++i) {
      sectors.push_back(content.Le32(at + 4 * i).value_or(kFreeSector));
    }
    list = content.Le32(at + 4 * perList).value_or(kEndOfChain);
  }
  return sectors;
}

// One past the highest sector the table marks as used; 0 when a table sector cannot be read.
std::uint64_t SectorsInUse(CarvedContent& content, const OLEHEADER& header,
                           const std::vector<std::uint32_t>& tableSectors) {
  std::uint64_t used = 0;
  std::uint64_t perSector = header.sectorSize / 4;
  for (std::size_t k = 0; k < tableSectors.size() && content.Running(); ++k) {
    if (tableSectors[k] > kHighestSectorNumber) return 0;
    ByteSpan entries = content.Bytes(SectorOffset(header, tableSectors[k]), header.sectorSize);
    if (entries.empty()) return 0;
    for (std::uint64_t i = perSector; i > 0; --i) {
      if (Le32(entries, 4 * (i - 1)) != kFreeSector) {
        used = std::max(used, k * perSector + i);
        break;
      }
    }
  }
  return used;
}

// Content offsets of the directory's first sectors, following the allocation table's chain.
std::vector<std::uint64_t> DirectorySectors(CarvedContent& content, const OLEHEADER& header,
                                            const std::vector<std::uint32_t>& tableSectors) {
  std::vector<std::uint64_t> offsets;
  std::uint64_t perSector = header.sectorSize / 4;
  std::uint32_t sector = header.firstDirectorySector;
  while (sector <= kHighestSectorNumber && offsets.size() < kDirectorySectorsNamed) {
    offsets.push_back(SectorOffset(header, sector));
    std::uint64_t slot = sector / perSector;
    if (slot >= tableSectors.size() || tableSectors[slot] > kHighestSectorNumber) break;
    sector = content.Le32(SectorOffset(header, tableSectors[slot]) + 4 * (sector % perSector)).value_or(kEndOfChain);
  }
  return offsets;
}

}  // namespace

RecogniserResult RecogniseOleCompound(CarvedContent& content) {
  std::optional<OLEHEADER> header = ReadHeader(content);
  if (!header) return Rejected();
  ByteSpan root = content.Bytes(SectorOffset(*header, header->firstDirectorySector), kDirectoryEntrySize);
  if (root.empty() || !IsRootEntry(root)) return Rejected();
  std::vector<std::uint32_t> tableSectors = TableSectors(content, *header);
  std::uint64_t used = SectorsInUse(content, *header, tableSectors);
  if (used == 0 || !content.Running()) return Rejected();
  std::uint64_t size = SectorOffset(*header, used);
  std::string extension = ApplicationOf(content, header->sectorSize, DirectorySectors(content, *header, tableSectors));
  return Named(Accepted(std::min(size, content.Available())), extension);
}

namespace {
using namespace std::string_view_literals;
constexpr SignaturePattern kPatterns[] = {{"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"sv, 0, "doc", "Documents"}};
}  // namespace

extern const FormatDescriptor kOleCompoundFormat{235, 1048576, kPatterns, RecogniseOleCompound};
