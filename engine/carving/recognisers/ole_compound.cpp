// OLE compound documents (doc, xls, ppt). The header's FAT sector count
// bounds the file; the first directory sector tells the application by the
// names of its first streams. The compound file's sectors are taken to be
// the source's sectors, so directory sector D is file sector D + 1.
#include <cstring>

#include "engine/carving/recognisers/carved_content.h"
#include "engine/carving/recognisers/recognisers.h"

namespace {

constexpr std::size_t kDirectoryEntrySize = 128;
constexpr std::size_t kEntriesLookedAt = 4;

// True when the UTF-16LE name at the start of entry begins with the ASCII text.
bool NameBeginsWith(ByteSpan entry, const char* text) {
  std::size_t length = std::strlen(text);
  for (std::size_t i = 0; i < length; ++i) {
    if (Le16(entry, 2 * i) != static_cast<std::uint8_t>(text[i])) return false;
  }
  return true;
}

const char* ApplicationOf(ByteSpan directory) {
  for (std::size_t i = 0; i < kEntriesLookedAt; ++i) {
    if (!Fits(directory, i * kDirectoryEntrySize, kDirectoryEntrySize)) break;
    ByteSpan entry = directory.subspan(i * kDirectoryEntrySize, kDirectoryEntrySize);
    if (NameBeginsWith(entry, "Word")) return "doc";
    if (NameBeginsWith(entry, "Work")) return "xls";
  }
  return "ppt";
}

}  // namespace

int RecogniseOleCompound(std::uint64_t firstSector, FILESIGNATURE& record) {
  CarvedContent content(firstSector);
  std::uint32_t sectorSize = content.BytesPerSector();
  std::uint64_t fatSectors = content.Le32(0x2C).value_or(0);
  std::uint64_t directorySector = content.Le32(0x30).value_or(0);
  std::uint64_t directoryOffset = (directorySector + 1) * sectorSize;
  std::size_t lookedAt = std::min<std::size_t>(sectorSize, kEntriesLookedAt * kDirectoryEntrySize);
  ByteSpan directory = content.Bytes(directoryOffset, lookedAt);
  if (directory.empty() || !NameBeginsWith(directory, "Root")) return 0;
  const char* extension = ApplicationOf(directory);
  std::memset(record.extension, 0, sizeof record.extension);
  std::memcpy(record.extension, extension, std::strlen(extension));
  SetMeasuredSize(record, (fatSectors * 128 + 1) * sectorSize, false);
  record.skipLength = static_cast<std::uint32_t>(std::min<std::uint64_t>((directorySector + 2) * sectorSize, 0xFFFFFFFFULL));
  record.skipFlag = 1;
  return 1;
}
