/*
 * Tests bytes for text and finds where the last of a run of "%%EOF" markers ends.
 * EndOfLastEofMarker finds each marker in turn, steps over a CR, LF or CR LF after it, and asks
 * goesOn whether to search again from there.
 */
#include "engine/carving/recognisers/text_document.h"

#include "engine/carving/recognisers/carved_content.h"

bool IsText(ByteSpan bytes) {
  for (std::uint8_t c : bytes) {
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f') return false;
    if (c == 0x7F) return false;
  }
  return true;
}

std::uint64_t EndOfLastEofMarker(CarvedContent& content, std::uint64_t from, std::uint64_t limit,
                                 std::string_view header, GoesOnAfterMarker goesOn) {
  constexpr std::string_view kEndMarker = "%%EOF";
  std::uint64_t end = 0;
  while (content.Running()) {
    std::optional<std::uint64_t> marker = content.Find(from, limit, kEndMarker);
    if (!marker || content.Find(from, *marker, header)) break;  // never into the next document
    end = *marker + kEndMarker.size();
    if (content.Byte(end).value_or(0) == '\r') ++end;
    if (content.Byte(end).value_or(0) == '\n') ++end;
    if (!goesOn(content, end)) break;
    from = end;
  }
  // A walk that is stopped gives 0, even when a marker was already found.
  return content.Running() ? end : 0;
}
