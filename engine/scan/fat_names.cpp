#include "engine/scan/fat_names.h"

#include <array>
#include <cstring>

namespace {

// Code page 437, the OEM code page of the PCs that wrote FAT volumes in the
// United States and most of Western Europe, and what DOS, Windows and the
// formatting tools fall back to. Short names carry no hint of the code page
// they were written in, so one fixed table is the best a reader can do.
constexpr std::array<char16_t, 128> kCodePage437 = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 0x80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 0x88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 0x90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 0x98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // 0xA0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // 0xA8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // 0xB0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // 0xB8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // 0xC0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // 0xC8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // 0xD0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // 0xD8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // 0xE0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // 0xE8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // 0xF0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // 0xF8
};

constexpr std::uint8_t kDeletedMark = 0xE5;
// A live name whose first character really is 0xE5 stores 0x05 there instead.
constexpr std::uint8_t kEscapedE5 = 0x05;

// Characters of entry[begin, end) without the trailing spaces, lowered when asked.
std::u16string NamePart(ByteSpan entry, std::size_t begin, std::size_t end, bool lower) {
  while (end > begin && Le8(entry, end - 1) == ' ') --end;
  std::u16string part;
  for (std::size_t i = begin; i < end; ++i) {
    char16_t c = OemCharacter(Le8(entry, i));
    if (lower && c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    part.push_back(c);
  }
  return part;
}

// Where the 13 characters of a long-name entry lie: 5 at 1, 6 at 14, 2 at 28.
constexpr std::array<std::size_t, 13> kLongNameOffsets = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};

}  // namespace

char16_t OemCharacter(std::uint8_t byte) {
  return byte < 0x80 ? static_cast<char16_t>(byte) : kCodePage437[byte - 0x80];
}

std::u16string ShortEntryName(ByteSpan entry) {
  const std::uint8_t caseFlags = Le8(entry, 12);
  std::u16string name = NamePart(entry, 0, 8, (caseFlags & FAT_CASE_LOWER_BASE) != 0);
  std::u16string extension = NamePart(entry, 8, 11, (caseFlags & FAT_CASE_LOWER_EXTENSION) != 0);
  if (!name.empty() && Le8(entry, 0) == kEscapedE5) name[0] = OemCharacter(kDeletedMark);
  if (!name.empty() && Le8(entry, 0) == kDeletedMark) name[0] = u'X';
  if (!extension.empty()) name += u'.' + extension;
  return name;
}

std::u16string LongNamePiece(ByteSpan entry) {
  std::u16string piece;
  for (std::size_t offset : kLongNameOffsets) {
    const char16_t c = Le16(entry, offset);
    if (c == 0x0000 || c == 0xFFFF) break;
    piece.push_back(c);
  }
  return piece;
}

bool HasDotName(ByteSpan entry, const char* name) {
  const std::size_t length = std::strlen(name);
  for (std::size_t i = 0; i < 11; ++i) {
    const std::uint8_t expected = i < length ? static_cast<std::uint8_t>(name[i]) : ' ';
    if (!Fits(entry, i, 1) || entry[i] != expected) return false;
  }
  return true;
}
