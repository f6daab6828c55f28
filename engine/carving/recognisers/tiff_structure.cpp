// Design note. The directory walk is bounded three ways: every directory
// offset is remembered and a repeated one ends the walk (directories that
// point back to an earlier one), a directory that lies past the end of the
// source ends it, and the number of directories is capped. Offsets and
// lengths are added in 64 bits, so huge values cannot wrap into small ones.
#include "engine/carving/recognisers/tiff_structure.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "engine/carving/recognisers/carved_content.h"
#include "engine/carving/recognisers/recognisers.h"

namespace {

constexpr std::uint16_t kTagStripOffsets = 273;
constexpr std::uint16_t kTagStripByteCounts = 279;
constexpr std::uint16_t kTagTileOffsets = 324;
constexpr std::uint16_t kTagTileByteCounts = 325;
constexpr std::uint16_t kTagSubIfds = 330;
constexpr std::uint16_t kTagMake = 0x010F;
constexpr std::uint16_t kTagDngVersion = 0xC612;
constexpr std::size_t kSubDirectorySlots = 32;
constexpr std::size_t kMostDirectories = 4096;
enum : std::uint16_t { TYPE_BYTE = 1, TYPE_ASCII, TYPE_SHORT, TYPE_LONG, TYPE_RATIONAL, TYPE_SBYTE,
                       TYPE_UNDEFINED, TYPE_SSHORT, TYPE_SLONG, TYPE_SRATIONAL, TYPE_FLOAT, TYPE_DOUBLE };

struct TIFFENTRY {
  std::uint16_t tag;
  std::uint16_t type;
  std::uint32_t count;
  std::uint32_t value;        // the value field as one 32-bit number (an offset for large values)
  std::uint16_t firstShort;   // the first 16-bit value held in the value field
  std::uint16_t secondShort;  // the second one
  std::array<std::uint8_t, 4> inlineBytes;  // the value field as stored (values of four bytes or fewer)
};

class TiffReader {
 public:
  TiffReader(CarvedContent& content, bool bigEndian) : content_(content), bigEndian_(bigEndian) {}
  std::uint16_t U16(ByteSpan b, std::size_t o) const { return bigEndian_ ? Be16At(b, o) : Le16(b, o); }
  std::uint32_t U32(ByteSpan b, std::size_t o) const { return bigEndian_ ? Be32At(b, o) : Le32(b, o); }
  std::optional<std::uint16_t> U16At(std::uint64_t o) { return bigEndian_ ? content_.Be16(o) : content_.Le16(o); }
  std::optional<std::uint32_t> U32At(std::uint64_t o) { return bigEndian_ ? content_.Be32(o) : content_.Le32(o); }
  CarvedContent& content() { return content_; }

 private:
  CarvedContent& content_;
  bool bigEndian_;
};

struct DIRECTORY {
  std::vector<TIFFENTRY> entries;
  std::uint32_t next = 0;
  bool valid = false;
};

TIFFENTRY DecodeEntry(TiffReader& reader, ByteSpan raw) {
  return TIFFENTRY{reader.U16(raw, 0), reader.U16(raw, 2), reader.U32(raw, 4), reader.U32(raw, 8),
                   reader.U16(raw, 8), reader.U16(raw, 10), {raw[8], raw[9], raw[10], raw[11]}};
}

bool EntryPassesCheck(const TIFFENTRY& entry, bool strict) {
  if (entry.count == 0 || entry.type < TYPE_BYTE || entry.type > TYPE_DOUBLE) return false;
  if (!strict) return true;
  bool shortArray = (entry.type == TYPE_SHORT || entry.type == TYPE_SSHORT) && entry.count > 2;
  bool longArray = (entry.type == TYPE_LONG || entry.type == TYPE_SLONG) && entry.count > 1;
  return !((shortArray || longArray) && entry.value % 2 != 0);
}

// Reads the directory at offset; nullopt when it lies past the end of the source.
std::optional<DIRECTORY> ReadDirectory(TiffReader& reader, std::uint64_t offset, const TIFFOPTIONS& options) {
  std::optional<std::uint16_t> count = reader.U16At(offset);
  if (!count) return std::nullopt;
  DIRECTORY directory;
  if (*count > options.maxEntries) return directory;  // bad
  std::size_t size = std::size_t{*count} * 12 + 6;
  ByteSpan raw = reader.content().Bytes(offset, size);
  if (raw.empty()) return std::nullopt;
  bool passes = size % 2 == 0;
  for (std::size_t i = 0; i < *count; ++i) {
    directory.entries.push_back(DecodeEntry(reader, raw.subspan(2 + i * 12, 12)));
    passes = passes && EntryPassesCheck(directory.entries.back(), options.strictCheck);
  }
  directory.next = reader.U32(raw, 2 + std::size_t{*count} * 12);
  if (options.strictCheck) passes = passes && offset % 2 == 0 && directory.next % 2 == 0;
  directory.valid = passes;
  return directory;
}

struct SUBDIRECTORYTABLE {
  std::array<std::uint32_t, kSubDirectorySlots> slots{};
  std::size_t readPosition = 0;
};

void NoteSubDirectories(TiffReader& reader, const DIRECTORY& directory, SUBDIRECTORYTABLE& table) {
  for (const TIFFENTRY& entry : directory.entries) {
    if (entry.tag != kTagSubIfds) continue;
    if (entry.count == 1) table.slots[0] = entry.value;
    std::size_t taken = entry.count > 1 ? std::min<std::size_t>(entry.count, kSubDirectorySlots) : 0;
    for (std::size_t i = 0; i < taken; ++i) {
      table.slots[i] = reader.U32At(std::uint64_t{entry.value} + 4 * i).value_or(0);
    }
  }
}

std::vector<DIRECTORY> WalkDirectories(TiffReader& reader, std::uint64_t offset, const TIFFOPTIONS& options) {
  std::vector<DIRECTORY> walked;
  std::unordered_set<std::uint64_t> visited;
  SUBDIRECTORYTABLE table;
  while (offset != 0 && reader.content().Running() && walked.size() < kMostDirectories && visited.insert(offset).second) {
    std::optional<DIRECTORY> directory = ReadDirectory(reader, offset, options);
    if (!directory || !directory->valid) break;
    if (options.followSubDirectories) NoteSubDirectories(reader, *directory, table);
    offset = directory->next;
    walked.push_back(std::move(*directory));
    if (offset == 0 && options.followSubDirectories && table.readPosition < kSubDirectorySlots) {
      offset = table.slots[table.readPosition++];
    }
  }
  return walked;
}

// The end of the furthest data block the entries reference, in entry order.
std::uint64_t DataBlockEnd(const std::vector<TIFFENTRY>& entries) {
  std::uint64_t end = 0;
  for (const TIFFENTRY& e : entries) {
    std::uint64_t k = e.count;
    std::uint64_t unit = 0;
    if ((e.type == TYPE_BYTE || e.type == TYPE_ASCII || e.type == TYPE_SBYTE || e.type == TYPE_UNDEFINED) && k >= 5) unit = 1;
    if ((e.type == TYPE_SHORT || e.type == TYPE_SSHORT) && k >= 3) unit = 2;
    if ((e.type == TYPE_LONG || e.type == TYPE_SLONG || e.type == TYPE_FLOAT) && k >= 2) unit = 4;
    if (e.type == TYPE_RATIONAL || e.type == TYPE_SRATIONAL || e.type == TYPE_DOUBLE) unit = 8;
    if (unit != 0 && e.value >= end) end = e.value + unit * k;
  }
  return end;
}

// The last value of an offset or byte-count entry; nullopt leaves the caller's value.
std::optional<std::uint64_t> LastValue(TiffReader& reader, const TIFFENTRY& e) {
  std::uint64_t k = e.count;
  if (e.type == TYPE_SHORT && k == 1) return e.firstShort;
  if (e.type == TYPE_SHORT && k == 2) return e.secondShort;
  if (e.type == TYPE_LONG && k == 1) return e.value;
  if (e.type == TYPE_SHORT && k > 2) return reader.U16At(e.value + 2 * k - 2);
  if (e.type == TYPE_LONG && k > 1) return reader.U32At(e.value + 4 * k - 4);
  return std::nullopt;
}

std::uint64_t DirectoryEnd(TiffReader& reader, const DIRECTORY& directory, const TIFFOPTIONS& options) {
  std::uint64_t end = DataBlockEnd(directory.entries);
  std::uint64_t offset = 0;
  std::uint64_t bytes = 0;
  for (const TIFFENTRY& e : directory.entries) {
    bool offsets = e.tag == kTagStripOffsets || (options.useTiles && e.tag == kTagTileOffsets);
    bool counts = e.tag == kTagStripByteCounts || (options.useTiles && e.tag == kTagTileByteCounts);
    if (!offsets && !counts) continue;
    std::optional<std::uint64_t> last = LastValue(reader, e);
    if (last) (offsets ? offset : bytes) = *last;
  }
  return std::max(end, offset + bytes);
}

struct MAKERFORMAT {
  std::string_view makePrefix;
  std::string_view extension;
};
// Makers whose raw files keep TIFF's own magic number and say only by their Make entry what they are.
constexpr MAKERFORMAT kMakerFormats[] = {{"SONY", "arw"}, {"NIKON", "nef"}, {"PENTAX", "pef"}};
constexpr std::size_t kLongestMakePrefix = 6;

// The first bytes of an ASCII entry's text: in the entry itself up to four bytes, else at its offset.
std::string AsciiPrefix(TiffReader& reader, const TIFFENTRY& entry, std::size_t most) {
  std::size_t count = std::min<std::size_t>(entry.count, most);
  ByteSpan text = entry.count <= 4 ? ByteSpan(entry.inlineBytes.data(), count)
                                   : reader.content().Bytes(entry.value, count);
  return std::string(text.begin(), text.end());
}

// The raw format the first directory names: DNG by its version entry, else
// the maker's own format by the Make entry; empty for the record's own.
std::string RawFormatExtension(TiffReader& reader, const DIRECTORY& first) {
  const TIFFENTRY* make = nullptr;
  for (const TIFFENTRY& e : first.entries) {
    if (e.tag == kTagDngVersion) return "dng";
    if (e.tag == kTagMake && e.type == TYPE_ASCII) make = &e;
  }
  if (make == nullptr) return {};
  std::string prefix = AsciiPrefix(reader, *make, kLongestMakePrefix);
  for (const MAKERFORMAT& maker : kMakerFormats) {
    if (prefix.starts_with(maker.makePrefix)) return std::string(maker.extension);
  }
  return {};
}

}  // namespace

RecogniserResult MeasureTiffStructure(CarvedContent& content, const TIFFOPTIONS& options) {
  ByteSpan header = content.Bytes(0, 8);
  if (header.empty()) return Rejected();
  // "MM" says big-endian whatever the magic number behind it (raw formats change it).
  bool bigEndian = !options.forceLittleEndian && header[0] == 0x4D && header[1] == 0x4D;
  TiffReader reader(content, bigEndian);
  std::uint32_t first = reader.U32(header, 4);
  if (first % 2 != 0) return Rejected();
  std::uint64_t length = 0;
  std::vector<DIRECTORY> directories = WalkDirectories(reader, first, options);
  for (const DIRECTORY& directory : directories) {
    if (!content.Running()) break;
    length = std::max(length, DirectoryEnd(reader, directory, options));
  }
  if (length == 0) return Rejected();
  return Named(Accepted(length), RawFormatExtension(reader, directories.front()));
}
