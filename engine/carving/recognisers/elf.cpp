// ELF executables and libraries (32 and 64 bits, either byte order): the
// file ends at the furthest of its section header table, its sections' data
// (but for those that take no room) and its program segments' file data.
#include <algorithm>

#include "engine/carving/recognisers/carved_content.h"
#include "engine/carving/recognisers/formats.h"

namespace {

// This is SHT_NOBITS: sections of this type, such as .bss, take no bytes in the file, so
// SectionsEnd skips them.
constexpr std::uint32_t kNoBits = 8;
constexpr std::uint32_t kMostEntries = 65535;

class ElfReader {
 public:
  ElfReader(CarvedContent& content, bool wide, bool big) : content_(content), wide_(wide), big_(big) {}
  // A field past the end of the source reads as 0 instead of failing the walk.
  std::uint64_t U16(std::uint64_t at) { return big_ ? content_.Be16(at).value_or(0) : content_.Le16(at).value_or(0); }
  std::uint64_t U32(std::uint64_t at) { return big_ ? content_.Be32(at).value_or(0) : content_.Le32(at).value_or(0); }
  std::uint64_t U64(std::uint64_t at) {
    // The two 32-bit halves are joined in the file's byte order, with the high half first in
    // big-endian files.
    return big_ ? U32(at) << 32 | U32(at + 4) : U32(at) | U32(at + 4) << 32;
  }
  // A word: 8 bytes in 64-bit files, 4 in 32-bit ones.
  std::uint64_t Word(std::uint64_t at) { return wide_ ? U64(at) : U32(at); }
  bool wide() const { return wide_; }
  bool Running() const { return content_.Running(); }

 private:
  CarvedContent& content_;
  bool wide_;
  bool big_;
};

std::uint64_t SectionsEnd(ElfReader& elf, std::uint64_t table, std::uint64_t count, std::uint64_t entrySize) {
  // The end starts at the table's own end: a table at 0x1000 with 30 entries of 64 bytes reaches
  // 0x1780 even when every section lies before it.
  std::uint64_t end = table + count * entrySize;
  for (std::uint64_t i = 0; i < count && elf.Running(); ++i) {
    std::uint64_t entry = table + i * entrySize;
    if (elf.U32(entry + 4) == kNoBits) continue;
    // sh_offset and sh_size sit at 24 and 32 in 64-bit entries, and at 16 and 20 in 32-bit ones.
    std::uint64_t offset = elf.Word(entry + (elf.wide() ? 24 : 16));
    std::uint64_t size = elf.Word(entry + (elf.wide() ? 32 : 20));
    end = std::max(end, offset + size);
  }
  return end;
}

std::uint64_t SegmentsEnd(ElfReader& elf, std::uint64_t table, std::uint64_t count, std::uint64_t entrySize) {
  std::uint64_t end = table + count * entrySize;
  for (std::uint64_t i = 0; i < count && elf.Running(); ++i) {
    std::uint64_t entry = table + i * entrySize;
    // p_offset and p_filesz sit at 8 and 32 in 64-bit entries, and at 4 and 16 in 32-bit ones.
    std::uint64_t offset = elf.Word(entry + (elf.wide() ? 8 : 4));
    std::uint64_t size = elf.Word(entry + (elf.wide() ? 32 : 16));
    end = std::max(end, offset + size);
  }
  return end;
}

}  // namespace

RecogniserResult RecogniseElf(CarvedContent& content) {
  ByteSpan ident = content.Bytes(0, 16);
  // Byte 4 is the class (1 for 32, 2 for 64 bits), byte 5 the byte order (1 little, 2 big), and
  // byte 6 the ident version, which must be 1.
  if (ident.empty() || (ident[4] != 1 && ident[4] != 2) || (ident[5] != 1 && ident[5] != 2) || ident[6] != 1) {
    return Rejected();
  }
  ElfReader elf(content, ident[4] == 2, ident[5] == 2);
  bool wide = elf.wide();
  std::uint64_t headerSize = elf.U16(wide ? 52 : 40);
  std::uint64_t programTable = elf.Word(wide ? 32 : 28);
  std::uint64_t sectionTable = elf.Word(wide ? 40 : 32);
  std::uint64_t programEntry = elf.U16(wide ? 54 : 42);
  std::uint64_t programCount = elf.U16(wide ? 56 : 44);
  std::uint64_t sectionEntry = elf.U16(wide ? 58 : 46);
  std::uint64_t sectionCount = elf.U16(wide ? 60 : 48);
  // The header size must be that of its class, 64 or 52 bytes, a check far stronger than the
  // four-byte magic alone.
  if (headerSize != (wide ? 64u : 52u) || programCount > kMostEntries || sectionCount > kMostEntries) return Rejected();
  if (sectionTable > content.Available() || programTable > content.Available()) return Rejected();
  std::uint64_t end = headerSize;
  if (sectionCount != 0) {
    // Only the standard entry size fits the fixed field offsets that SectionsEnd and SegmentsEnd
    // read.
    if (sectionEntry != (wide ? 64u : 40u)) return Rejected();
    end = std::max(end, SectionsEnd(elf, sectionTable, sectionCount, sectionEntry));
  }
  if (programCount != 0) {
    if (programEntry != (wide ? 56u : 32u)) return Rejected();
    end = std::max(end, SegmentsEnd(elf, programTable, programCount, programEntry));
  }
  // A stop during either walk leaves end short, so no length is reported.
  if (!content.Running()) return Rejected();
  return Accepted(end);
}

namespace {
using namespace std::string_view_literals;
// The magic is split into two literals because a hex escape runs on through hex digits and would
// swallow the 'E'.
constexpr SignaturePattern kPatterns[] = {{"\x7F" "ELF"sv, 0, "elf", "Programs"}};
}  // namespace

extern const FormatDescriptor kElfFormat{1021, 1048576, kPatterns, RecogniseElf};
