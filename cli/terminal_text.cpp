/*
 * Escapes text for printing, one byte at a time. Each byte is tested in a fixed order: a kept line
 * end, then C0 controls and DEL (and "/" when asked), then the backslash, then the two-byte C1
 * controls, then the bidirectional controls. Anything else is copied as it is. TerminalSafe and
 * TerminalName both call one shared loop; they differ only in whether "/" is escaped and whether
 * "\n" may stay.
 */
#include "cli/terminal_text.h"

#include <cstdio>

namespace {

// The length of the bidirectional control that starts at text[i], or 0:
// U+061C (D8 9C), U+200E and U+200F (E2 80 8E/8F), U+202A..U+202E
// (E2 80 AA..AE) and U+2066..U+2069 (E2 81 A6..A9).
std::size_t BidiControlLength(std::string_view text, std::size_t i) {
  // Bytes past the end read as 0, and 0 matches none of the lead bytes tested here, so a sequence
  // cut off at the end of text is copied byte by byte rather than read beyond it.
  auto at = [&text, i](std::size_t k) { return i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0u; };
  if (at(0) == 0xD8 && at(1) == 0x9C) return 2;
  if (at(0) != 0xE2) return 0;
  if (at(1) == 0x80 && (at(2) == 0x8E || at(2) == 0x8F || (at(2) >= 0xAA && at(2) <= 0xAE))) return 3;
  if (at(1) == 0x81 && at(2) >= 0xA6 && at(2) <= 0xA9) return 3;
  return 0;
}

// The code point of the UTF-8 sequence of length bytes at text[i].
unsigned CodePoint(std::string_view text, std::size_t i, std::size_t length) {
  // Only lengths 2 and 3 reach here. The lead byte keeps 5 or 4 bits and each following byte adds
  // 6. For E2 80 8F: 2, then 2<<6|0 = 0x80, then 0x80<<6|0x0F = 0x200F.
  unsigned value = static_cast<unsigned char>(text[i]) & (length == 2 ? 0x1Fu : 0x0Fu);
  for (std::size_t k = 1; k < length; ++k) value = value << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3Fu);
  return value;
}

std::string Escaped(std::string_view utf8, bool keepLineEnds, bool slash) {
  std::string out;
  out.reserve(utf8.size());
  char escape[8];
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto byte = static_cast<unsigned char>(utf8[i]);
    const auto next = i + 1 < utf8.size() ? static_cast<unsigned char>(utf8[i + 1]) : 0u;
    // This test comes before the control test, so keepLineEnds can spare "\n" from becoming
    // "\x0A".
    if (byte == '\n' && keepLineEnds) {
      out += '\n';
    } else if (byte < 0x20 || byte == 0x7F || (byte == '/' && slash)) {
      std::snprintf(escape, sizeof escape, "\\x%02X", byte);
      out += escape;
    } else if (byte == '\\') {
      out += "\\\\";
    } else if (byte == 0xC2 && next >= 0x80 && next <= 0x9F) {
      std::snprintf(escape, sizeof escape, "\\u00%02X", next);
      out += escape;
      ++i;
    } else if (const std::size_t bidi = BidiControlLength(utf8, i); bidi != 0) {
      std::snprintf(escape, sizeof escape, "\\u%04X", CodePoint(utf8, i, bidi));
      out += escape;
      // The loop's own ++i takes the last byte of the sequence.
      i += bidi - 1;
    } else {
      out += static_cast<char>(byte);
    }
  }
  return out;
}

}  // namespace

std::string TerminalSafe(std::string_view utf8, bool keepLineEnds) { return Escaped(utf8, keepLineEnds, false); }

std::string TerminalName(std::string_view utf8) { return Escaped(utf8, false, true); }
