/*
 * Tells which application wrote an OLE compound document by reading its directory sectors.
 * ApplicationOf cuts each given sector into 128-byte entries in order. It checks the very first
 * entry, the root, for the installer class. It then folds each entry's UTF-16 name to ASCII with
 * EntryName and matches it against kStreams through ExtensionOfName. The first hit ends the
 * search.
 */
#include "engine/carving/recognisers/ole_directory.h"

#include <array>
#include <cstring>
#include <string_view>

#include "engine/carving/recognisers/carved_content.h"

namespace {

constexpr std::size_t kTypeOffset = 0x42;
constexpr std::size_t kClassOffset = 0x50;
constexpr std::uint8_t kRootStorage = 5;
// A name that fills all 32 units with no zero unit is read whole, with no terminator.
constexpr std::size_t kLongestName = 32;  // UTF-16 units in the 64-byte name field

constexpr std::uint8_t kInstallerClass[16] = {0x84, 0x10, 0x0C, 0x00, 0x00, 0x00, 0x00, 0x00,
                                              0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};

struct StreamName {
  std::string_view name;
  std::string_view extension;
  bool prefix;
};

// Table order decides ties; the one prefix entry matches any name beginning "__substg1.0_".
constexpr std::array<StreamName, 8> kStreams = {{
    {"WordDocument", "doc", false},
    {"Workbook", "xls", false},
    {"Book", "xls", false},
    {"PowerPoint Document", "ppt", false},
    {"VisioDocument", "vsd", false},
    {"Quill", "pub", false},
    {"__substg1.0_", "msg", true},
    {"__properties_version1.0", "msg", false},
}};

// The entry's name as ASCII; other characters become '?'.
std::string EntryName(ByteSpan entry) {
  std::string name;
  for (std::size_t i = 0; i < kLongestName; ++i) {
    std::uint16_t unit = Le16(entry, 2 * i);
    if (unit == 0) break;
    // All kStreams names are ASCII, so a name holding any '?' from this fold never matches one
    // exactly.
    name.push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
  }
  return name;
}

std::string_view ExtensionOfName(const std::string& name) {
  for (const StreamName& stream : kStreams) {
    if (stream.prefix ? name.starts_with(stream.name) : name == stream.name) return stream.extension;
  }
  return {};
}

}  // namespace

bool IsRootEntry(ByteSpan entry) { return Fits(entry, kTypeOffset, 1) && entry[kTypeOffset] == kRootStorage; }

std::string ApplicationOf(CarvedContent& content, std::uint32_t sectorSize,
                          const std::vector<std::uint64_t>& directorySectors) {
  for (std::size_t s = 0; s < directorySectors.size(); ++s) {
    ByteSpan sector = content.Bytes(directorySectors[s], sectorSize);
    // A short read yields only whole entries; a partial tail, or an empty span, adds none.
    for (std::size_t at = 0; at + kDirectoryEntrySize <= sector.size(); at += kDirectoryEntrySize) {
      ByteSpan entry = sector.subspan(at, kDirectoryEntrySize);
      // The class is checked only on the first entry of the first sector, the root.
      if (s == 0 && at == 0 && std::memcmp(entry.data() + kClassOffset, kInstallerClass, 16) == 0) return "msi";
      std::string_view extension = ExtensionOfName(EntryName(entry));
      // Directory order wins: an entry named "Workbook" listed before "WordDocument" gives xls.
      if (!extension.empty()) return std::string(extension);
    }
  }
  return {};
}
